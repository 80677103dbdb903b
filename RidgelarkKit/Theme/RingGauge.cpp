#include "Theme/RingGauge.h"

#include "Theme/AppearanceSettings.h"
#include "Theme/PaintCache.h"

#include <QConicalGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <numbers>

RingGauge::RingGauge(double value, double lineWidth, QColor tint, QColor track, const AppearanceSettings* appearance,
                     QWidget* parent)
    : QWidget(parent), appearance_(appearance), value_(value), lineWidth_(lineWidth), tint_(std::move(tint)),
      track_(std::move(track)), spring_(appearance)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // A ring's arc moves a few pixels a frame: 25 frames a second look as smooth as 60, and each
    // frame repaints the panel beneath the ring.
    spring_.setFrameInterval(kSpringFrameMs);
    // The arc's round end moves whole steps of kSpringStepPixels between frames (see there).
    spring_.setStepPixels(kSpringStepPixels);
    // Its frames join those of the other tiles' rings and digits moving at the same moment.
    spring_.setFrameClock(AppearanceSettings::frameClock(appearance));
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
                    AppearanceSettings::reducesMotion(appearance_))) {
        if (shown_ != target) {
            update(arcChange(shown_, target));
            shown_ = target;
        }
        return;
    }
    entrance_.stop();
    spring_.animate(shown_, target, 0.5, 0.8, arcPixels(shown_, target), [this](double v) {
        update(arcChange(shown_, v));
        shown_ = v;
    });
}

QRect RingGauge::arcChange(double fromFraction, double toFraction) const
{
    // The arc keeps its start and the pieces both values cover, and its gradient depends on the
    // place alone: what changes lies between the two ends, with the glow's width and its round cap
    // around them.
    const double side = std::max(0.0, std::min(width(), height()) - lineWidth_);
    const double r = side / 2;
    const QPointF c = QRectF(rect()).center();
    // From the start of the piece the nearer end lies in.
    const double a = std::floor(std::clamp(std::min(fromFraction, toFraction), 0.0, 1.0) * kArcPieces) / kArcPieces;
    const double b = std::clamp(std::max(fromFraction, toFraction), 0.0, 1.0);
    // Points along the way, at most 10 degrees apart (a chord that short stays within a
    // fraction of a pixel of the circle at these sizes).
    const int steps = std::max(1, static_cast<int>(std::ceil((b - a) * 36)));
    double left = c.x(), right = c.x(), top = c.y(), bottom = c.y();
    for (int i = 0; i <= steps; ++i) {
        const double angle = (90.0 - 360.0 * (a + (b - a) * i / steps)) * std::numbers::pi / 180.0;
        const double x = c.x() + r * std::cos(angle), y = c.y() - r * std::sin(angle);
        if (i == 0) {
            left = right = x;
            top = bottom = y;
        }
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    const double margin = (lineWidth_ + 5.0) / 2 + 2;
    return QRectF(QPointF(left - margin, top - margin), QPointF(right + margin, bottom + margin)).toAlignedRect() &
           rect();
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
    if (AppearanceSettings::reducesMotion(appearance_)) {
        shown_ = target;
        update();
        return;
    }
    entrance_.setStartValue(0.001);
    entrance_.setEndValue(target);
    entrance_.start();
}

namespace {

// The arc is built of pieces of a fixed length from the top, so the part of it that two values
// share is drawn alike to the pixel, and a change repaints only the piece where the end moves.
constexpr double kPieceDegrees = 360.0 / RingGauge::kArcPieces;

// An arc from the top of `circle` over `span` degrees (negative: clockwise), of the pieces that
// can reach `exposed` (all when it is null) and one more on either side: the round cap at a
// piece left out lies beyond the next piece, outside what is drawn.
QPainterPath arcPath(const QRectF& circle, double span, double reach, const QRectF& exposed)
{
    const double total = std::min(std::abs(span), 360.0);
    const double turn = span < 0 ? -1.0 : 1.0;
    const int pieces = static_cast<int>(std::ceil(total / kPieceDegrees));
    int first = 0, last = pieces - 1;
    if (!exposed.isNull()) {
        const QPointF c = circle.center();
        const double r = circle.width() / 2;
        auto reaches = [&](int i) {
            // The piece's ends and middle, widened by the pen and a chord's distance from the arc.
            double left = 1e9, right = -1e9, top = 1e9, bottom = -1e9;
            for (double k : {0.0, 0.5, 1.0}) {
                const double angle = (90 + turn * std::min(total, (i + k) * kPieceDegrees)) * std::numbers::pi / 180;
                const double x = c.x() + r * std::cos(angle), y = c.y() - r * std::sin(angle);
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
            const double m = reach + 2 + 0.01 * r;
            return QRectF(QPointF(left - m, top - m), QPointF(right + m, bottom + m)).intersects(exposed);
        };
        while (first < pieces && !reaches(first))
            ++first;
        while (last >= first && !reaches(last))
            --last;
        if (first > last)
            return {};
        first = std::max(0, first - 1);
        last = std::min(pieces - 1, last + 1);
    }
    QPainterPath path;
    path.arcMoveTo(circle, 90 + turn * first * kPieceDegrees);
    for (int i = first; i <= last; ++i) {
        const double done = i * kPieceDegrees;
        path.arcTo(circle, 90 + turn * done, turn * std::min(kPieceDegrees, total - done));
    }
    return path;
}

} // namespace

void RingGauge::paintRing(QPainter& p, const QRectF& rect, double fraction, double lineWidth, const QColor& tint,
                          const QColor& track, const QRectF& exposed)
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

    // Nothing is drawn at zero: the round caps of an empty arc would show as a dot at the top.
    if (!(fraction > kEmpty)) {
        p.restore();
        return;
    }
    const double span = -360.0 * std::clamp(fraction, 0.0, 1.0);
    // What the glow reaches on either side of the arc's middle line.
    const double reach = (lineWidth + 5.0) / 2;
    // The glow and the arc follow one path: a fraction above kEmpty spans more than the 1/16 of
    // a degree the arc is drawn at least. A repaint that reaches none of its pieces (the digits
    // on the ring rolling) draws nothing of it.
    const QPainterPath arc = arcPath(circle, std::min(-1.0 / 16, span), reach, exposed);
    if (arc.isEmpty()) {
        p.restore();
        return;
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

    QColor glow = tint;
    glow.setAlphaF(tint.alphaF() * 0.4 * 0.5);
    p.strokePath(arc, QPen(glow, lineWidth + 5.0, Qt::SolidLine, Qt::RoundCap));
    p.strokePath(arc, QPen(brush, lineWidth, Qt::SolidLine, Qt::RoundCap));
    p.restore();
}

void RingGauge::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    // A gauge painted before it was ever shown (an off-screen rendering) shows its value. A
    // spring's frame repaints a little of the ring, and only the arc's pieces there are drawn.
    paintRing(p, QRectF(rect()), appeared_ ? shown_ : clampedFraction(value_), lineWidth_, tint_, track_,
              event->rect() == rect() ? QRectF() : QRectF(event->rect()));
}
