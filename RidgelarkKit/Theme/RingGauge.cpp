#include "Theme/RingGauge.h"

#include "Theme/AppearanceSettings.h"
#include "Theme/PaintCache.h"

#include <QConicalGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

RingGauge::RingGauge(double value, double lineWidth, QColor tint, QColor track, QWidget* parent)
    : QWidget(parent), value_(value), lineWidth_(lineWidth), tint_(std::move(tint)), track_(std::move(track))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A ring's arc moves a few pixels a frame: 30 frames a second look as smooth as 60, and each
    // frame repaints the panel beneath the ring.
    spring_.setFrameInterval(kSpringFrameMs);
    entrance_.setDuration(450);
    entrance_.setEasingCurve(QEasingCurve::OutCubic);
    connect(&entrance_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shown_ = v.toDouble();
        update();
    });
}

double RingGauge::clampedFraction(double value)
{
    if (std::isnan(value))
        return kEmpty;
    return std::max(std::min(value, 1.0), kEmpty);
}

double RingGauge::arcPixels(double fromFraction, double toFraction) const
{
    const double side = std::max(0.0, std::min(width(), height()) - lineWidth_);
    return std::abs(toFraction - fromFraction) * std::numbers::pi * side;
}

bool RingGauge::isAnimating() const
{
    return spring_.isRunning() || entrance_.state() == QAbstractAnimation::Running;
}

void RingGauge::setValue(double value)
{
    value_ = value;
    if (!appeared_)
        return;
    const double target = clampedFraction(value);
    const bool moving = isAnimating();
    // A change the arc shows by less than a pixel (the tick's small steps), or one nobody sees, is
    // drawn at once: a spring would repaint for most of a second to show nothing.
    if (!moving && (comingIntoView_ || arcPixels(shown_, target) < 1.0 || !isVisible() ||
                    AppearanceSettings::instance().reduceMotion())) {
        if (shown_ != target) {
            shown_ = target;
            update();
        }
        return;
    }
    entrance_.stop();
    spring_.animate(shown_, target, 0.5, 0.8, arcPixels(shown_, target), [this](double v) {
        shown_ = v;
        update();
    });
}

void RingGauge::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Nothing animates unseen: the ring shows its value when it is next shown.
    if (isAnimating()) {
        entrance_.stop();
        spring_.stop();
        shown_ = clampedFraction(value_);
    }
}

void RingGauge::setColors(const QColor& tint, const QColor& track)
{
    if (tint == tint_ && track == track_)
        return;
    tint_ = tint;
    track_ = track;
    update();
}

void RingGauge::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (appeared_) {
        // Shown again: the value its tile reads as it comes into view was reached while nobody
        // saw the ring, and is drawn at once.
        comingIntoView_ = true;
        QTimer::singleShot(0, this, [this] { comingIntoView_ = false; });
        return;
    }
    appeared_ = true;
    const double target = clampedFraction(value_);
    if (AppearanceSettings::instance().reduceMotion()) {
        shown_ = target;
        update();
        return;
    }
    entrance_.setStartValue(0.001);
    entrance_.setEndValue(target);
    entrance_.start();
}

void RingGauge::paintRing(QPainter& p, const QRectF& rect, double fraction, double lineWidth, const QColor& tint,
                          const QColor& track)
{
    const double side = std::min(rect.width(), rect.height());
    const QRectF circle(rect.center().x() - side / 2 + lineWidth / 2, rect.center().y() - side / 2 + lineWidth / 2,
                        side - lineWidth, side - lineWidth);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The track is the same for every ring of one size, width and colour: it is drawn once and
    // kept, and a moving arc only blits it. The picture starts at the whole pixel below the
    // ring's corner, with the circle at the same fraction of a pixel inside it as on screen. A
    // scaled or turned painter (a gallery preview) draws it as a line.
    if (p.transform().type() > QTransform::TxTranslate) {
        p.setPen(QPen(track, lineWidth, Qt::SolidLine, Qt::FlatCap));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
    } else {
        static KeptPictures tracks(16);
        const QPointF origin(std::floor(rect.x()), std::floor(rect.y()));
        const QPointF offset = rect.topLeft() - origin;
        const QSizeF area(std::ceil(rect.width() + offset.x()), std::ceil(rect.height() + offset.y()));
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const QRectF inside = circle.translated(-origin);
        const QImage& picture = tracks.picture(
            paintKey(area.width(), area.height(), inside.x(), inside.y(), inside.width(), lineWidth, dpr,
                     static_cast<quint64>(track.rgba64())),
            area, dpr, [&](QPainter& g) {
                g.setPen(QPen(track, lineWidth, Qt::SolidLine, Qt::FlatCap));
                g.setBrush(Qt::NoBrush);
                g.drawEllipse(inside);
            });
        p.drawImage(origin, picture);
    }

    // The arc starts at the top and runs clockwise; the gradient runs with it.
    QConicalGradient gradient(circle.center(), 90);
    QColor c0 = tint, c2 = tint;
    c0.setAlphaF(tint.alphaF() * 0.38);
    c2.setAlphaF(tint.alphaF() * 0.74);
    gradient.setColorAt(0.0, c0);
    gradient.setColorAt(0.5, tint);
    gradient.setColorAt(1.0, c2);
    // QConicalGradient runs counter-clockwise; mirror it so it follows the clockwise arc.
    QTransform mirror;
    mirror.translate(circle.center().x(), 0);
    mirror.scale(-1, 1);
    mirror.translate(-circle.center().x(), 0);
    QBrush brush(gradient);
    brush.setTransform(mirror);

    // Nothing is drawn at zero: the round caps of an empty arc would show as a dot at the top.
    if (!(fraction > kEmpty)) {
        p.restore();
        return;
    }
    QColor glow = tint;
    glow.setAlphaF(tint.alphaF() * 0.4 * 0.5);
    const double span = -360.0 * std::clamp(fraction, 0.0, 1.0);
    QPen glowPen(glow, lineWidth + 5.0, Qt::SolidLine, Qt::RoundCap);
    p.setPen(glowPen);
    p.drawArc(circle, 90 * 16, static_cast<int>(span * 16));
    QPen arcPen(brush, lineWidth, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arcPen);
    p.drawArc(circle, 90 * 16, static_cast<int>(std::min(-1.0, span * 16)));
    p.restore();
}

void RingGauge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A gauge painted before it was ever shown (an off-screen rendering) shows its value.
    paintRing(p, QRectF(rect()), appeared_ ? shown_ : clampedFraction(value_), lineWidth_, tint_, track_);
}
