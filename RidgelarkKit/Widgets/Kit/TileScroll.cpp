/*
 * Moves a list's offset by the wheel and holds it between 0 and the content's overhang, which is 0
 * when the content is shorter than its viewport.
 */
#include "Widgets/Kit/TileScroll.h"

#include <QWheelEvent>
#include <algorithm>

void TileScroll::clamp(double content, double viewport)
{
    offset_ = std::clamp(offset_, 0.0, std::max(0.0, content - viewport));
}

bool TileScroll::wheel(QWheelEvent* event, double content, double viewport)
{
    return scrollBy(offset_, event, std::max(0.0, content - viewport));
}

bool TileScroll::scrollBy(double& offset, const QWheelEvent* event, double limit, double notch)
{
    if (limit <= 0)
        return false;
    // Wheel deltas are positive upwards, offsets downwards: an angle delta of -120 with a notch of
    // 20 adds 20.
    const double delta = event->pixelDelta().isNull() ? -event->angleDelta().y() / 120.0 * notch
                                                      : -double(event->pixelDelta().y());
    offset = std::clamp(offset + delta, 0.0, limit);
    return true;
}
