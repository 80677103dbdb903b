#include "Theme/Spring.h"

#include "Platform/CheckedConversion.h"
#include "Theme/AppearanceSettings.h"

#include <algorithm>
#include <cmath>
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

} // namespace Spring

SpringAnimator::SpringAnimator(QObject* parent) : QObject(parent)
{
    anim_.setStartValue(0.0);
    anim_.setEndValue(1.0);
    connect(&anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double seconds = v.toDouble() * anim_.duration() / 1000.0;
        const double p = spring_ ? Spring::progress(response_, damping_, seconds) : QEasingCurve(QEasingCurve::OutQuad).valueForProgress(v.toDouble());
        if (apply_)
            apply_(from_ + (to_ - from_) * p);
    });
    connect(&anim_, &QVariantAnimation::finished, this, [this] {
        if (apply_)
            apply_(to_);
    });
}

void SpringAnimator::animate(double from, double to, double response, double damping, std::function<void(double)> apply)
{
    anim_.stop();
    apply_ = std::move(apply);
    from_ = from;
    to_ = to;
    response_ = response;
    damping_ = damping;
    spring_ = true;
    start(Spring::settleSeconds(response, damping));
}

void SpringAnimator::easeOut(double from, double to, double seconds, std::function<void(double)> apply)
{
    anim_.stop();
    apply_ = std::move(apply);
    from_ = from;
    to_ = to;
    spring_ = false;
    start(seconds);
}

void SpringAnimator::start(double seconds)
{
    if (AppearanceSettings::instance().reduceMotion() || !(seconds > 0)) {
        if (apply_)
            apply_(to_);
        return;
    }
    anim_.setDuration(CheckedConversion::clampedInt(seconds * 1000, 1, 10000, 300));
    anim_.start();
}

void SpringAnimator::stop()
{
    anim_.stop();
}
