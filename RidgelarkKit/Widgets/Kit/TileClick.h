#pragma once
// A click on one of a tile's own hit areas: a left press on an area and a release over the same
// area. Presses anywhere else stay with the tile view (which drags and turns tiles).
#include <QMouseEvent>
#include <optional>

template <typename Target, Target None = Target::none>
class TileClick {
public:
    // Takes a left press on `target` (accepting the event) and returns true; any other press
    // takes nothing and returns false.
    bool press(QMouseEvent* event, Target target)
    {
        pressed_ = event->button() == Qt::LeftButton ? target : None;
        if (pressed_ == None)
            return false;
        event->accept();
        return true;
    }

    // Ends a taken press (accepting the event): the pressed area when the release lands on
    // `target`, the same area, else None. nullopt when no press was taken: the event is left to
    // the caller.
    std::optional<Target> release(QMouseEvent* event, Target target)
    {
        const Target pressed = std::exchange(pressed_, None);
        if (pressed == None || event->button() != Qt::LeftButton)
            return std::nullopt;
        event->accept();
        return target == pressed ? pressed : None;
    }

    Target pressed() const { return pressed_; }

private:
    Target pressed_ = None;
};
