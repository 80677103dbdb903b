/*
 * Finds the usable screen rectangle for a popover, fits coordinates into it, and ties a dialog to
 * the window it opens from. The clamping functions are plain arithmetic on rectangles the caller
 * supplies, usually from availableArea().
 */
#include "Theme/PopoverPlacement.h"

#include "Platform/WindowSystem/LayerShell.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace PopoverPlacement {

QRect availableArea(const ScreenSource* screens, const QWidget& anchor, QPoint point)
{
    if (screens) {
        const ScreenCoordinates::Axis axis = ScreenCoordinates::currentAxis();
        // The match is against the full frame but the visible frame is returned, so a point on a
        // reserved edge still finds its screen.
        for (const ScreenDescriptor& screen : screens->screens())
            if (ScreenCoordinates::toQt(screen.frame, axis).toRect().contains(point))
                return ScreenCoordinates::toQt(screen.visibleFrame, axis).toRect();
    }
    QScreen* screen = anchor.screen();
    return screen ? screen->availableGeometry() : QRect();
}

namespace {
int clampSpan(int start, int length, int low, int high)
{
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires: a 150 long box in 0 to 99 gets the bounds 0 and 0.
    return std::clamp(start, low, std::max(low, high - length));
}
} // namespace

int clampX(int x, int length, const QRect& area)
{
    return area.isEmpty() ? x : clampSpan(x, length, area.left(), area.right());
}

int clampY(int y, int length, const QRect& area)
{
    return area.isEmpty() ? y : clampSpan(y, length, area.top(), area.bottom());
}

int placeX(int x, int length, const QRect& window, const QRect& area)
{
    // The window comes first and the screen last, so the screen wins where they disagree. In a
    // window at 100, 400 wide, a 300 wide box asked for at 350 moves to 200.
    if (!window.isEmpty() && length <= window.width())
        x = std::clamp(x, window.left(), window.left() + window.width() - length);
    return clampX(x, length, area);
}

void standAbovePanel(QWidget* dialog, QWidget* from)
{
    if (!dialog)
        return;
    QWidget* panel = from ? from->window() : nullptr;
    // Only the window type bits are replaced; other hints the dialog already has are kept.
    const Qt::WindowFlags flags = (dialog->windowFlags() & ~Qt::WindowType_Mask) | Qt::Dialog | Qt::WindowStaysOnTopHint;
    if (panel && panel != dialog)
        dialog->setParent(panel, flags);
    else
        dialog->setWindowFlags(flags);
    // Where the panel is a layer surface, the dialog is one as well, over it.
    if (panel && panel != dialog)
        LayerShell::attachDialog(dialog);
}

} // namespace PopoverPlacement
