/*
 * Paints a tab purely from the highlight strength, blending frame and text between the plain and
 * the accent look. The selected flag is just reported by isSelected(). setSelected() jumps to
 * either end of the blend, so an animation through setHighlight() has to start after it.
 */
#include "Theme/Settings/SettingsTabButton.h"

#include "Theme/Colors.h"
#include "Theme/Settings/SettingsCard.h"
#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"
#include "Theme/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

SettingsTabButton::SettingsTabButton(ThemeStore* store, const QString& icon, QWidget* parent)
    : ThemedControl(store, parent), icon_(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFont(Fonts::system(11, QFont::Bold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SettingsTabButton::setSelected(bool selected)
{
    selected_ = selected;
    setHighlight(selected ? 1.0 : 0.0);
}

void SettingsTabButton::setHighlight(double amount)
{
    // Keeps an overshooting spring from pushing the colour blend beyond its two ends.
    highlight_ = std::clamp(amount, 0.0, 1.0);
    update();
}

QSize SettingsTabButton::sizeHint() const
{
    return {fontMetrics().horizontalAdvance(text()) + 11 + 6 + 16, fontMetrics().height() + 12};
}

void SettingsTabButton::paintEvent(QPaintEvent*)
{
    const Theme theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double t = highlight_;
    paintSettingsControlFrame(p, rect(), Colors::mix(QColor(255, 255, 255, 10), theme.accent.color(0.15), t),
                              t > 0 ? theme.accent.color(0.30 * t) : QColor());
    const QColor fg = Colors::mix(theme.textSecondary.color(), theme.accent.color(), t);
    p.setFont(font());
    const double textWidth = p.fontMetrics().horizontalAdvance(text());
    // Symbol, gap and title are centred as one block: with a width of 200 and a title of 60, the
    // total is 79 and drawing starts at 60.5.
    const double total = 13 + 6 + textWidth;
    const double x = (width() - total) / 2;
    Symbols::paint(p, QRectF(x, 0, 13, height()), icon_, fg, 12);
    p.setPen(fg);
    p.drawText(QRectF(x + 13 + 6, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
