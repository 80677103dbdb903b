/*
 * Draws a settings tab whose look is a blend between an idle and a selected state. highlight_ is
 * the single input for the blend, from 0 to 1, and paintEvent() derives the background, outline
 * and foreground from it. setSelected() jumps to either end, while setHighlight() can set a value
 * in between without changing selected_.
 */
#include "Theme/SettingsTabButton.h"

#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"
#include "Theme/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {
// Blends each channel, alpha included, in a straight line. t must lie within 0 and 1, which
// setHighlight() ensures by clamping.
QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}
} // namespace

SettingsTabButton::SettingsTabButton(ThemeStore* store, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), store_(store), icon_(icon)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFont(Fonts::system(11, QFont::Bold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // This class derives directly from QAbstractButton, so it subscribes to theme changes itself.
    // qOverload<>() picks the update() without parameters.
    if (store_)
        connect(store_, &ThemeStore::currentChanged, this, qOverload<>(&QWidget::update));
}

void SettingsTabButton::setSelected(bool selected)
{
    selected_ = selected;
    setHighlight(selected ? 1.0 : 0.0);
}

void SettingsTabButton::setHighlight(double amount)
{
    highlight_ = std::clamp(amount, 0.0, 1.0);
    update();
}

QSize SettingsTabButton::sizeHint() const
{
    // For a text 50 wide the hint is 83. paintEvent() uses 13 + 6 + 50 = 69 of it, which leaves 7
    // on each side.
    return {fontMetrics().horizontalAdvance(text()) + 11 + 6 + 16, fontMetrics().height() + 12};
}

void SettingsTabButton::paintEvent(QPaintEvent*)
{
    const Theme theme = store_ ? store_->current() : Theme::defaultTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 6, 6);
    const double t = highlight_;
    p.fillPath(path, mix(QColor(255, 255, 255, 10), theme.accent.color(0.15), t));
    // At 0 the outline would be fully transparent, so it is skipped.
    if (t > 0) {
        p.setPen(QPen(theme.accent.color(0.30 * t), 1));
        p.drawPath(path);
    }
    const QColor fg = mix(theme.textSecondary.color(), theme.accent.color(), t);
    p.setFont(font());
    const double textWidth = p.fontMetrics().horizontalAdvance(text());
    const double total = 13 + 6 + textWidth;
    const double x = (width() - total) / 2;
    Symbols::paint(p, QRectF(x, 0, 13, height()), icon_, fg, 12);
    p.setPen(fg);
    p.drawText(QRectF(x + 13 + 6, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}
