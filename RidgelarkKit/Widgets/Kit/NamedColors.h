/*
 * Each named function builds a fresh colour from fixed RGB values and passes it through with(),
 * which sets the opacity.
 */
#pragma once
// The standard named colours the tiles use (red, green, yellow, …), each with an optional opacity.
#include <QColor>
#include <algorithm>

namespace NamedColors {
// Replaces the alpha of its own copy, not scaling what was there. setAlphaF() takes 0 to 1, hence
// the clamp: 1.2 becomes 1, -0.5 becomes 0.
inline QColor with(QColor c, double opacity) { c.setAlphaF(float(std::clamp(opacity, 0.0, 1.0))); return c; }
inline QColor red(double o = 1) { return with(QColor(255, 59, 48), o); }
inline QColor orange(double o = 1) { return with(QColor(255, 149, 0), o); }
inline QColor yellow(double o = 1) { return with(QColor(255, 204, 0), o); }
inline QColor green(double o = 1) { return with(QColor(52, 199, 89), o); }
inline QColor cyan(double o = 1) { return with(QColor(50, 173, 230), o); }
inline QColor blue(double o = 1) { return with(QColor(0, 122, 255), o); }
inline QColor purple(double o = 1) { return with(QColor(175, 82, 222), o); }
inline QColor gray(double o = 1) { return with(QColor(142, 142, 147), o); }
inline QColor white(double o = 1) { return with(QColor(255, 255, 255), o); }
}
