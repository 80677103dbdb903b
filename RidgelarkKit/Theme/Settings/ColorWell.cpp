/*
 * Draws a sample of one theme role's colour and, on a click, ties itself to the shared colour
 * panel. openPanel() drops the connection held by wells of the same window, connects this one and
 * then presents the panel with the current colour. From then on the panel's changes pass through
 * pick() and leave as colorPicked(). The well keeps no colour of its own: color() reads the store
 * each time, so a pick alone does not change the sample.
 */
#include "Theme/Settings/ColorWell.h"

#include "Theme/Settings/ColorPickerPopover.h"
#include "Theme/ThemeStore.h"

#include <QPainter>
#include <QPainterPath>

ColorWell::ColorWell(ThemeStore* store, ThemeRole role, ColorPickerPopover* panel, QWidget* parent)
    : ThemedControl(store, parent), role_(role), panel_(panel)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setObjectName(QStringLiteral("colorWell.") + Theme::roleKey(role));
    connect(this, &QAbstractButton::clicked, this, &ColorWell::openPanel);
}

// Without a store the role's colour comes from the default theme.
QColor ColorWell::color() const
{
    return themeStore() ? themeStore()->colorRole(role_) : Theme::defaultTheme().role(role_).color();
}

void ColorWell::pick(const QColor& color)
{
    emit colorPicked(color);
}

void ColorWell::openPanel()
{
    if (!panel_)
        return;
    // Only the well that opened the panel last receives its colours.
    const auto wells = window()->findChildren<ColorWell*>();
    // The search finds this well too, so clicking it again replaces its connection instead of
    // adding a second one that would emit each colour twice.
    for (ColorWell* well : wells)
        if (well->panelConnection_)
            disconnect(std::exchange(well->panelConnection_, {}));
    panelConnection_ = connect(panel_, &QColorDialog::currentColorChanged, this, &ColorWell::pick);
    panel_->present(color(), this);
}

void ColorWell::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath outer;
    outer.addRoundedRect(r, 6, 6);
    p.fillPath(outer, QColor(255, 255, 255, isDown() ? 50 : 28));
    p.setPen(QPen(QColor(255, 255, 255, 40), 1));
    p.drawPath(outer);

    const QRectF sample = r.adjusted(3, 3, -3, -3);
    QPainterPath inner;
    inner.addRoundedRect(sample, 3.5, 3.5);
    p.save();
    p.setClipPath(inner);
    // Checkerboard under the colour, so its opacity shows.
    const double cell = 4;
    // At 44 by 22 the sample is 36 by 14, which takes 9 columns and 4 rows; the last row reaches
    // to 16 and the clip cuts it.
    for (int row = 0; row * cell < sample.height(); ++row)
        for (int col = 0; col * cell < sample.width(); ++col)
            p.fillRect(QRectF(sample.left() + col * cell, sample.top() + row * cell, cell, cell),
                       (row + col) % 2 ? QColor(200, 200, 200) : QColor(255, 255, 255));
    // The left half shows the colour opaque, the right half with its opacity over the board.
    QColor opaque = color();
    opaque.setAlphaF(1.0);
    p.fillRect(sample, color());
    p.fillRect(QRectF(sample.left(), sample.top(), sample.width() / 2, sample.height()), opaque);
    // This also drops the clip, which would cut away the outer half of the line drawn along the
    // same path.
    p.restore();
    p.setPen(QPen(QColor(0, 0, 0, 60), 0.5));
    p.drawPath(inner);
}
