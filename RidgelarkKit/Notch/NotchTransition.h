#pragma once
// What one step of the panel's change between its states shows, worked out from where the body
// is on its way: the body's height says how far the change has come, so a change that turns
// back half-way goes on smoothly from where it is.
#include <QRectF>

namespace NotchTransition {

// How open the body is, from the notch (0) to the full panel (1), by its height.
double openness(double bodyHeight, double notchHeight, double fullHeight);

// Where the expanded layer, laid out in `layout`, is drawn while the body is `body`: scaled about
// the body's top centre so that all of it lies within the body, and while coming in (`entering`)
// growing from 0.95 of that as the body opens.
QRectF layerRect(const QRectF& layout, const QRectF& body, double openness, bool entering);

// The heads-up pill while the collapsed body is `bodyHeight` tall: coming in it moves down from
// just above the top edge to its place below the notch while it fades in; going it only fades.
struct HudStep {
    double top;
    double opacity;
};
HudStep hudStep(double bodyHeight, double notchHeight, bool entering);

// The pill's place under the notch and the room the collapsed body grows by for it.
inline constexpr double kHudGap = 6;
inline constexpr double kHudHeight = 24;
inline constexpr double kHudRoom = 36;

} // namespace NotchTransition
