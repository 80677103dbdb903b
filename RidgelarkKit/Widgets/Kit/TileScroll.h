#pragma once
// The wheel scrolling of the tiles' lists (tasks, markets, calendar lists, the shelf, the
// clipboard): a vertical offset over content taller than its viewport. No scroll bar is drawn.
class QWheelEvent;

class TileScroll {
public:
    // Pixels a wheel notch moves a list by, where the device gives no pixel delta.
    static constexpr double kNotch = 20;

    double offset() const { return offset_; }
    // Keeps the offset inside the content after it or the viewport changed.
    void clamp(double content, double viewport);
    // Scrolls by a wheel turn; false (event left alone) when there is nothing to scroll.
    bool wheel(QWheelEvent* event, double content, double viewport);

    // Moves `offset` by a wheel turn within 0…`limit`: by the event's pixel delta where the device
    // gives one (a touchpad), else by `notch` pixels a notch. False, the offset untouched, when
    // `limit` leaves nothing to scroll.
    static bool scrollBy(double& offset, const QWheelEvent* event, double limit, double notch = kNotch);

private:
    double offset_ = 0;
};
