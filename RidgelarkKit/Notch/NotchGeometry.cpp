/*
 * Measures the collapsed panel from a screen's top inset and side areas.
 */
#include "Notch/NotchGeometry.h"

NotchGeometry::NotchGeometry(const ScreenDescriptor* screen)
{
    if (!screen || !(screen->safeAreaTopInset > 0))
        return;
    hasNotch = true;
    const double left = screen->auxiliaryTopLeftArea ? screen->auxiliaryTopLeftArea->width() : 0.0;
    const double right = screen->auxiliaryTopRightArea ? screen->auxiliaryTopRightArea->width() : 0.0;
    const double width = screen->frame.width() - left - right;
    // A frame 1512 wide with side areas of 660 each gives 192; nothing left gives 200.
    collapsedWidth = width > 0 ? width : 200.0;
    collapsedHeight = screen->safeAreaTopInset > 32 ? screen->safeAreaTopInset : 32.0;
}
