#pragma once
// Colour arithmetic shared by everything that draws.
#include <QColor>
#include <QRectF>

namespace Colors {
// White or black at `opacity` (clamped to 0…1).
QColor white(double opacity);
QColor black(double opacity);
// The colour `t` of the way from `a` to `b`, all four components alike; `t` is clamped to 0…1,
// so a spring's overshoot never leaves the two colours.
QColor mix(const QColor& a, const QColor& b, double t);
// Text and marks drawn on `fill` (an accent, say): near-black on light fills, white otherwise.
QColor readableOn(const QColor& fill);
}

// Straight-line interpolation for animations (`t` as given: a spring may overshoot 1).
namespace Interpolation {
double lerp(double a, double b, double t);
QRectF lerp(const QRectF& a, const QRectF& b, double t);
}
