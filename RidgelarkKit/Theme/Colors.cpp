/*
 * Blends and picks colours as floating-point components from 0 to 1, and interpolates numbers and
 * rectangles; only the colour functions clamp their input.
 */
#include "Theme/Colors.h"

#include <algorithm>

namespace Colors {

QColor white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

QColor black(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(std::clamp(opacity, 0.0, 1.0)));
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    const auto at = [t](float x, float y) { return static_cast<float>(x + (y - x) * t); };
    return QColor::fromRgbF(at(a.redF(), b.redF()), at(a.greenF(), b.greenF()), at(a.blueF(), b.blueF()),
                            at(a.alphaF(), b.alphaF()));
}

QColor readableOn(const QColor& fill)
{
    // Relative luminance of the sRGB components (without the gamma step: close enough to choose
    // between two far-apart text colours).
    const double luminance = 0.2126 * fill.redF() + 0.7152 * fill.greenF() + 0.0722 * fill.blueF();
    // The highlight blue (10, 132, 255) comes to about 0.45 and gets white text; pure yellow comes
    // to about 0.93 and gets the dark one.
    return luminance > 0.62 ? QColor(20, 20, 24) : QColor(Qt::white);
}

} // namespace Colors

namespace Interpolation {

double lerp(double a, double b, double t)
{
    return a + (b - a) * t;
}

QRectF lerp(const QRectF& a, const QRectF& b, double t)
{
    // Position and size move independently and unclamped: a width going from 10 to 20 is 21 at t =
    // 1.1.
    return QRectF(lerp(a.x(), b.x(), t), lerp(a.y(), b.y(), t), lerp(a.width(), b.width(), t),
                  lerp(a.height(), b.height(), t));
}

} // namespace Interpolation
