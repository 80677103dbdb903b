/*
 * Draws one preset as a clickable miniature. Two themes meet in paintEvent(): the preset supplies
 * the miniature's colours, while the active theme colours only the name of an unselected swatch.
 * Selection is not stored but worked out from the store at each call, so it cannot drift from the
 * current theme.
 */
#include "Theme/Settings/ThemeSwatch.h"

#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"

#include <QPainter>
#include <QPainterPath>

ThemeSwatch::ThemeSwatch(ThemeStore* store, const Theme& preset, QWidget* parent)
    : ThemedControl(store, parent), preset_(preset)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setToolTip(preset.name);
    setObjectName(QStringLiteral("swatch.") + preset.id);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

bool ThemeSwatch::isSelected() const
{
    // Themes are compared by id alone; without a store nothing is selected.
    return themeStore() && themeStore()->current().id == preset_.id;
}

void ThemeSwatch::paintEvent(QPaintEvent*)
{
    const Theme active = currentTheme();
    const bool selected = isSelected();
    const Theme& t = preset_;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Centred across the width: a swatch 100 wide puts the 70-point miniature at x = 15.
    const QRectF mini((width() - 70) / 2.0, 2, 70, 44);
    QPainterPath body;
    body.addRoundedRect(mini, 6, 6);
    // Shadow below the miniature; a glow in the preset's accent when selected.
    if (selected) {
        for (int i = 4; i >= 1; --i) {
            QPainterPath glow;
            // Each layer has a quarter of the 0.3 opacity. All four overlap next to the miniature
            // and only the widest reaches 4 points out, so the glow fades.
            glow.addRoundedRect(mini.adjusted(-i, -i, i, i), 6 + i, 6 + i);
            p.fillPath(glow, t.accent.color(0.3 / 4.0));
        }
    }
    QPainterPath shadow;
    shadow.addRoundedRect(mini.translated(0, 1).adjusted(-0.5, 0, 0.5, 1), 6, 6);
    p.fillPath(shadow, QColor(0, 0, 0, 40));
    p.fillPath(body, t.surface.color());

    const QRectF tile(mini.center().x() - 24, mini.center().y() - 10, 48, 20);
    QPainterPath tilePath;
    tilePath.addRoundedRect(tile, 3, 3);
    p.fillPath(tilePath, t.surfaceElevated.color());
    // The row on the tile: accent dot, 4 points, a text bar; centred.
    const double rowWidth = 6 + 4 + 22;
    // The row is 32 wide, so it starts 16 left of the centre; the bar begins 10 further on, after
    // the dot and the gap.
    const double rx = tile.center().x() - rowWidth / 2;
    p.setPen(Qt::NoPen);
    p.setBrush(t.accent.color());
    p.drawEllipse(QRectF(rx, tile.center().y() - 3, 6, 6));
    p.setBrush(t.textPrimary.color());
    p.drawRoundedRect(QRectF(rx + 10, tile.center().y() - 1.5, 22, 3), 1.5, 1.5);

    p.setBrush(Qt::NoBrush);
    if (selected) {
        p.setPen(QPen(t.accent.color(), 2));
        // Inset by half the pen width so that the outline stays within the miniature, with the
        // radius reduced to match.
        p.drawRoundedRect(mini.adjusted(1, 1, -1, -1), 5, 5);
    } else {
        p.setPen(QPen(QColor(255, 255, 255, 31), 1));
        p.drawRoundedRect(mini.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }

    // The font must be set before the name is elided, because the painter's metrics follow it and
    // bold text is wider.
    p.setFont(Fonts::system(9, selected ? QFont::Bold : QFont::Medium));
    p.setPen(selected ? t.accent.color() : active.textSecondary.color());
    const QRectF nameRect(0, mini.bottom() + 4, width(), 13);
    p.drawText(nameRect, Qt::AlignHCenter | Qt::AlignTop,
               p.fontMetrics().elidedText(t.name, Qt::ElideRight, width()));
}
