#include "Theme/ThemedButton.h"

#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kHeight = 22;
constexpr double kPadding = 10;
constexpr double kRadius = 6;

QColor white(double opacity)
{
    QColor c(Qt::white);
    c.setAlphaF(opacity);
    return c;
}

// Black or white, whichever reads better on `fill`.
QColor textOn(const QColor& fill)
{
    const double luminance = 0.2126 * fill.redF() + 0.7152 * fill.greenF() + 0.0722 * fill.blueF();
    return luminance > 0.62 ? QColor(20, 20, 24) : QColor(Qt::white);
}
} // namespace

ThemedButton::ThemedButton(ThemeStore* store, Look look, QWidget* parent)
    : QAbstractButton(parent), store_(store), look_(look)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFont(look == Look::Plain ? Fonts::system(11, QFont::Medium) : Fonts::system(11, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    if (store_)
        connect(store_, &ThemeStore::currentChanged, this, qOverload<>(&QWidget::update));
}

void ThemedButton::setLook(Look look)
{
    look_ = look;
    setFont(look == Look::Plain ? Fonts::system(11, QFont::Medium) : Fonts::system(11, QFont::DemiBold));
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
    const int pad = look_ == Look::Plain ? 4 : static_cast<int>(kPadding);
    return {text + 2 * pad, static_cast<int>(kHeight)};
}

void ThemedButton::enterEvent(QEnterEvent* event)
{
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ThemedButton::leaveEvent(QEvent* event)
{
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ThemedButton::paintEvent(QPaintEvent*)
{
    const Theme theme = store_ ? store_->current() : Theme::defaultTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double dim = isEnabled() ? 1.0 : 0.45;
    QColor text;
    switch (look_) {
    case Look::Plain:
        text = theme.textSecondary.color(dim);
        if (hovered_ || isDown())
            text = theme.textPrimary.color(dim);
        break;
    case Look::Bordered: {
        QPainterPath path;
        path.addRoundedRect(r, kRadius, kRadius);
        QColor fill = tinted_ ? theme.accent.color(isDown() ? 0.32 : hovered_ ? 0.24 : 0.16)
                              : white(isDown() ? 0.18 : hovered_ ? 0.14 : 0.10);
        fill.setAlphaF(fill.alphaF() * dim);
        p.fillPath(path, fill);
        p.setPen(QPen(tinted_ ? theme.accent.color(0.35 * dim) : white(0.10 * dim), 1));
        p.drawPath(path);
        text = tinted_ ? theme.accent.color(dim) : theme.textPrimary.color(dim);
        break;
    }
    case Look::Prominent: {
        QPainterPath path;
        path.addRoundedRect(r, kRadius, kRadius);
        QColor fill = theme.accent.color();
        if (isDown())
            fill = fill.darker(118);
        else if (hovered_)
            fill = fill.lighter(110);
        fill.setAlphaF(fill.alphaF() * dim);
        p.fillPath(path, fill);
        // A faint top light, as on the system's prominent buttons.
        QLinearGradient light(r.topLeft(), r.bottomLeft());
        light.setColorAt(0, white(0.18 * dim));
        light.setColorAt(0.5, white(0));
        p.fillPath(path, light);
        text = textOn(theme.accent.color());
        text.setAlphaF(text.alphaF() * dim);
        break;
    }
    }
    p.setPen(text);
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter, this->text());
}
