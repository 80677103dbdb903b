/*
 * Turns the body's current size into what is drawn at that step, keeping no state between calls,
 * so the same body gives the same picture whichever way it got there.
 */
#include "Notch/NotchTransition.h"

#include <algorithm>
#include <cmath>

namespace NotchTransition {

namespace {
double unit(double v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}
} // namespace

double openness(double bodyHeight, double notchHeight, double fullHeight)
{
    const double span = fullHeight - notchHeight;
    // Written as a negation so that a NaN span also lands here, not only a zero or negative one.
    if (!(span > 0))
        return bodyHeight >= fullHeight ? 1.0 : 0.0;
    return unit((bodyHeight - notchHeight) / span);
}

QRectF layerRect(const QRectF& layout, const QRectF& body, double openness, bool entering)
{
    if (layout.isEmpty() || body.isEmpty())
        return QRectF(body.center().x(), body.top(), 0, 0);
    const double fit = std::min({1.0, body.width() / layout.width(), body.height() / layout.height()});
    const double scale = fit * (entering ? 0.95 + 0.05 * unit(openness) : 1.0);
    const double w = layout.width() * scale;
    const double h = layout.height() * scale;
    return QRectF(body.center().x() - w / 2, body.top(), w, h);
}

HudStep hudStep(double bodyHeight, double notchHeight, bool entering)
{
    const double q = unit((bodyHeight - notchHeight) / kHudRoom);
    const double place = notchHeight + kHudGap;
    if (!entering)
        return {place, q};
    // With a notch 32 high, top runs from -24 to 38; a body of 50 gives q = 0.5 and top = 7.
    return {-kHudHeight + (place + kHudHeight) * q, q};
}

} // namespace NotchTransition
