#include "Notch/NotchHeaderButton.h"

#include "Theme/AppearanceSettings.h"
#include "Theme/ThemeStore.h"
#include "Theme/Symbols.h"
#include "Theme/Colors.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

NotchHeaderButton::NotchHeaderButton(QString systemImage, QString help, bool accentTinted, ThemeStore* theme,
                                     const AppearanceSettings* appearance, QWidget* parent)
    : QWidget(parent), systemImage_(std::move(systemImage)), accentTinted_(accentTinted), theme_(theme),
      appearance_(appearance), hoverSpring_(appearance, this)
{
    setFixedSize(28, 28); // 24-point button with room for its 1.08 hover scale and glow
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    connect(theme_, &ThemeStore::currentChanged, this, qOverload<>(&QWidget::update));
}

namespace {

// The relative luminance of a colour (sRGB, as contrast ratios are reckoned).
double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// White, as on the panel's other filled buttons, where it stands out from `fill` as a symbol
// must (3 to 1); near-black on fills too light for it.
QColor markOn(const QColor& fill)
{
    return 1.05 / (luminance(fill) + 0.05) >= 3.0 ? QColor(Qt::white) : QColor(20, 20, 24);
}

} // namespace

void NotchHeaderButton::setFilled(bool filled)
{
    filled_ = filled;
    update();
}

QColor NotchHeaderButton::symbolColor() const
{
    const Theme& t = theme_->current();
    if (filled_)
        return markOn(t.accent.color());
    if (accentTinted_)
        return t.accent.color();
    return Colors::mix(t.textSecondary.color(), t.textPrimary.color(), std::clamp(hover_, 0.0, 1.0));
}

void NotchHeaderButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // At rest (no pointer, no spring under way) the button looks the same at every repaint (an
    // opening's pictures, a page change, the header's dots moving beside it): drawn once.
    // Its symbol is its own for its life; the accent and the symbol's colour are all it takes
    // from the theme.
    if (hover_ == 0) {
        resting_.paint(p, size(),
                       paintKey(filled_, theme_->current().accent.color().rgba(), symbolColor().rgba()),
                       [this](QPainter& g) { draw(g); });
        return;
    }
    draw(p);
}

void NotchHeaderButton::draw(QPainter& p) const
{
    const double h = std::clamp(hover_, 0.0, 1.0);
    // The growth overshoots a little with the spring; colours stay within their range.
    const double scale = AppearanceSettings::reducesMotion(appearance_) ? 1.0 : 1.0 + 0.08 * hover_;
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(scale, scale);
    const QRectF r(-12, -12, 24, 24);
    if (h > 0) {
        QColor glow = theme_->current().accent.color();
        for (int i = 4; i >= 1; --i) {
            glow.setAlphaF(0.25 / 4 * h);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(r.adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6));
        }
    }
    p.setPen(Qt::NoPen);
    if (filled_) {
        // The accent, lightened a little under the pointer.
        p.setBrush(Colors::mix(theme_->current().accent.color(), Qt::white, 0.15 * h));
        p.drawEllipse(r);
        Symbols::paint(p, r, systemImage_, symbolColor(), 15);
        return;
    }
    p.setBrush(QColor::fromRgbF(1, 1, 1, 0.06 + 0.09 * h));
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.08 + 0.17 * h), 0.8));
    p.drawEllipse(r.adjusted(0.4, 0.4, -0.4, -0.4));
    Symbols::paint(p, r, systemImage_, symbolColor(), 13);
}

void NotchHeaderButton::setHovering(bool on)
{
    hovering_ = on;
    hoverSpring_.animate(hover_, on ? 1.0 : 0.0, 0.2, 0.7, [this](double v) {
        hover_ = v;
        update();
    });
}

void NotchHeaderButton::enterEvent(QEnterEvent*)
{
    setHovering(true);
}

void NotchHeaderButton::leaveEvent(QEvent*)
{
    setHovering(false);
}

void NotchHeaderButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void NotchHeaderButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()))
        emit clicked();
}
