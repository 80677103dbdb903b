#pragma once
#include "Platform/WindowSystem/ScreenDescriptor.h"

// The camera housing of a screen, which is the collapsed panel's size. A screen without one gets
// the 200 × 32 area at its top centre.
struct NotchGeometry {
    bool hasNotch = false;
    double collapsedWidth = 200;
    double collapsedHeight = 32;

    NotchGeometry() = default;
    NotchGeometry(bool notch, double width, double height)
        : hasNotch(notch), collapsedWidth(width), collapsedHeight(height) {}
    explicit NotchGeometry(const ScreenDescriptor* screen);
    explicit NotchGeometry(const std::optional<ScreenDescriptor>& screen)
        : NotchGeometry(screen ? &*screen : nullptr) {}

    bool operator==(const NotchGeometry&) const = default;
};
