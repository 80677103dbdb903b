/*
 * Paints a push button by hand from the current theme, the look and the pressed, hovered and
 * enabled states. The look also decides font and padding, and so the size that sizeHint() reports;
 * the theme and the other states affect only the colours.
 */
#include "Theme/ThemedButton.h"

#include "Theme/Colors.h"
#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kHeight = 22;
constexpr double kPadding = 10;
constexpr double kRadius = 6;

} // namespace

ThemedButton::ThemedButton(ThemeStore* store, Look look, QWidget* parent)
    : ThemedControl(store, parent), look_(look)
{
    repaintOnHover();
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFont(look == Look::plain ? Fonts::system(11, QFont::Medium) : Fonts::system(11, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void ThemedButton::setLook(Look look)
{
    look_ = look;
    setFont(look == Look::plain ? Fonts::system(11, QFont::Medium) : Fonts::system(11, QFont::DemiBold));
    // The new look can change both font weight and padding, so the layout must ask for sizeHint()
    // again; update() alone would repaint at the old width.
    updateGeometry();
    update();
}

void ThemedButton::setTinted(bool tinted)
{
    tinted_ = tinted;
    update();
}

QSize ThemedButton::sizeHint() const
{
    const int text = fontMetrics().horizontalAdvance(this->text());
    // A text 40 pixels wide makes a plain button 48 wide and the other looks 60.
    const int pad = look_ == Look::plain ? 4 : static_cast<int>(kPadding);
    return {text + 2 * pad, static_cast<int>(kHeight)};
}

void ThemedButton::paintEvent(QPaintEvent*)
{
    const Theme theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Moves the outline half a pixel inwards, so the one-pixel pen centred on it covers whole
    // pixels and is not cut off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double dim = isEnabled() ? 1.0 : 0.45;
    QColor text;
    switch (look_) {
    case Look::plain:
        text = theme.textSecondary.color(dim);
        if (isHovered() || isDown())
            text = theme.textPrimary.color(dim);
        break;
    case Look::bordered: {
        QPainterPath path;
        path.addRoundedRect(r, kRadius, kRadius);
        // Pressed is tested before hovered, since a button held down usually has the pointer over
        // it as well.
        QColor fill = tinted_ ? theme.accent.color(isDown() ? 0.32 : isHovered() ? 0.24 : 0.16)
                              : Colors::white(isDown() ? 0.18 : isHovered() ? 0.14 : 0.10);
        // Multiplies the alpha rather than replacing it: a disabled, tinted button at rest gets
        // 0.16 × 0.45 = 0.072 of the accent's own opacity.
        fill.setAlphaF(fill.alphaF() * dim);
        p.fillPath(path, fill);
        p.setPen(QPen(tinted_ ? theme.accent.color(0.35 * dim) : Colors::white(0.10 * dim), 1));
        p.drawPath(path);
        text = tinted_ ? theme.accent.color(dim) : theme.textPrimary.color(dim);
        break;
    }
    case Look::prominent: {
        QPainterPath path;
        path.addRoundedRect(r, kRadius, kRadius);
        QColor fill = theme.accent.color();
        if (isDown())
            fill = fill.darker(118);
        else if (isHovered())
            fill = fill.lighter(110);
        fill.setAlphaF(fill.alphaF() * dim);
        p.fillPath(path, fill);
        // A faint top light, as on the system's prominent buttons.
        QLinearGradient light(r.topLeft(), r.bottomLeft());
        light.setColorAt(0, Colors::white(0.18 * dim));
        light.setColorAt(0.5, Colors::white(0));
        p.fillPath(path, light);
        // The text colour is derived from the plain accent, not from the darkened or lightened
        // fill, so it stays the same through hover and press.
        text = Colors::readableOn(theme.accent.color());
        text.setAlphaF(text.alphaF() * dim);
        break;
    }
    }
    p.setPen(text);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, this->text());
}
