#pragma once
// The hydration, eye-care and breathing tiles' state per instance, kept across collapses.
#include "Widgets/Kit/TileContext.h"

class WellnessStateStore;

struct WellnessContext {
    WellnessStateStore* tileStates = nullptr;
};

inline const WellnessContext& wellnessOf(const TileContext& context)
{
    return orNone(context.wellness);
}
