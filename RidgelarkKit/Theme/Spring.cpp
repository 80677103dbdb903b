#include "Theme/Spring.h"

#include "Platform/Core/CheckedConversion.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/FrameClock.h"

#include <QEasingCurve>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace Spring {

double progress(double response, double damping, double t)
{
    if (!(response > 0) || t <= 0)
        return t <= 0 ? 0.0 : 1.0;
    const double w0 = 2 * std::numbers::pi / response;
    const double z = std::clamp(damping, 0.0, 1.0);
    if (z >= 1.0)
        return 1 - std::exp(-w0 * t) * (1 + w0 * t);
    const double wd = w0 * std::sqrt(1 - z * z);
    return 1 - std::exp(-z * w0 * t) * (std::cos(wd * t) + (z * w0 / wd) * std::sin(wd * t));
}

double settleSeconds(double response, double damping)
{
    if (!(response > 0))
        return 0;
    const double w0 = 2 * std::numbers::pi / response;
    const double z = std::clamp(damping, 0.05, 1.0);
    return std::min(2.0, std::log(1000.0) / (z * w0));
}

double settleSeconds(double response, double damping, double distance, double tolerance)
{
    const double full = settleSeconds(response, damping);
    if (!(response > 0) || !(tolerance > 0) || !std::isfinite(distance))
        return full;
    distance = std::abs(distance);
    if (distance <= tolerance)
        return 0;
    // What is left of the way is bounded by the envelope e^(-z w0 t), scaled by 1/sqrt(1 - z^2)
    // below critical damping (the sine term) and by (1 + w0 t) at it.
    const double w0 = 2 * std::numbers::pi / response;
    const double z = std::clamp(damping, 0.05, 1.0);
    const double ratio = distance / tolerance;
    double t;
    if (z < 0.999) {
        t = std::log(ratio / std::sqrt(1 - z * z)) / (z * w0);
    } else {
        // (1 + w0 t) e^(-w0 t) < 1 / ratio: stepped forward from a start just short of it.
        t = (std::log(ratio) + 1) / w0;
        for (int i = 0; i < 20 && (1 + w0 * t) * std::exp(-w0 * t) * ratio > 1; ++i)
            t += 0.25 / w0;
    }
    return std::clamp(t, 0.0, full);
}

} // namespace Spring

SpringAnimator::SpringAnimator(const AppearanceSettings* appearance, QObject* parent)
    : QObject(parent), appearance_(appearance)
{
    frames_.setSingleShot(true);
    frames_.setTimerType(Qt::PreciseTimer);
    connect(&frames_, &QTimer::timeout, this, &SpringAnimator::frame);
}

SpringAnimator::~SpringAnimator()
{
    if (frameClock_)
        frameClock_->cancel(this);
}

void SpringAnimator::setFrameClock(FrameClock* clock)
{
    if (clock == frameClock_)
        return;
    stop();
    frameClock_ = clock;
}

void SpringAnimator::scheduleFrame(int ms)
{
    if (frameClock_)
        frameClock_->request(this, ms, [this] { frame(); });
    else
        frames_.start(ms);
}

double SpringAnimator::progressAt(qint64 ms) const
{
    if (spring_)
        return Spring::progress(response_, damping_, double(ms) / 1000.0);
    return QEasingCurve(QEasingCurve::OutQuad).valueForProgress(double(ms) / std::max(1, durationMs_));
}

void SpringAnimator::frame()
{
    const qint64 now = clock_.elapsed();
    if (now >= durationMs_) {
        running_ = false;
        if (apply_)
            apply_(to_);
        return;
    }
    // A change of known size on screen is applied only once it has moved a step (half a pixel
    // unless set) since the last frame applied: a frame that would look the same is not drawn.
    const bool sized = std::isfinite(pixels_);
    const double p = progressAt(now);
    if (!sized || std::abs(p - appliedProgress_) * pixels_ >= stepPixels_) {
        appliedProgress_ = p;
        const quint64 run = run_;
        if (apply_)
            apply_(from_ + (to_ - from_) * p);
        // Stopped or started again by its own step: this motion has no further frames.
        if (run != run_)
            return;
    }
    // The next frame is due when the value will have moved a step again (or at the end).
    qint64 next = now + frameMs_;
    if (sized) {
        while (next < durationMs_ && std::abs(progressAt(next) - appliedProgress_) * pixels_ < stepPixels_)
            next += frameMs_;
    }
    scheduleFrame(int(std::min<qint64>(next, durationMs_) - now));
}

void SpringAnimator::animate(double from, double to, double response, double damping, std::function<void(double)> apply)
{
    animate(from, to, response, damping, std::numeric_limits<double>::infinity(), std::move(apply));
}

void SpringAnimator::animate(double from, double to, double response, double damping, double pixels,
                             std::function<void(double)> apply)
{
    stop();
    apply_ = std::move(apply);
    from_ = from;
    to_ = to;
    response_ = response;
    damping_ = damping;
    spring_ = true;
    pixels_ = std::abs(pixels);
    appliedProgress_ = 0;
    start(Spring::settleSeconds(response, damping, pixels, stepPixels_));
}

void SpringAnimator::easeOut(double from, double to, double seconds, std::function<void(double)> apply)
{
    stop();
    apply_ = std::move(apply);
    from_ = from;
    to_ = to;
    spring_ = false;
    pixels_ = std::numeric_limits<double>::infinity();
    start(seconds);
}

void SpringAnimator::start(double seconds)
{
    if (AppearanceSettings::reducesMotion(appearance_) || !(seconds > 0)) {
        if (apply_)
            apply_(to_);
        return;
    }
    ++run_;
    durationMs_ = CheckedConversion::clampedInt(seconds * 1000, 1, 10000, 300);
    appliedProgress_ = 0;
    running_ = true;
    clock_.start();
    scheduleFrame(std::min(frameMs_, durationMs_));
    // A motion without a known size shows its start at once.
    if (!std::isfinite(pixels_) && apply_)
        apply_(from_);
}

void SpringAnimator::stop()
{
    ++run_;
    running_ = false;
    frames_.stop();
    if (frameClock_)
        frameClock_->cancel(this);
}
