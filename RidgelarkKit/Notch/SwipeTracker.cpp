#include "Notch/SwipeTracker.h"

#include <cmath>

void SwipeTracker::reset()
{
    accumX_ = 0;
    accumY_ = 0;
    fired_ = false;
}

SwipeTracker::Disposition SwipeTracker::handlePhased(Phase phase, double dx, double dy)
{
    switch (phase) {
    case Phase::Began:
    case Phase::Ended:
    case Phase::Cancelled:
        reset();
        lastUnphasedMs_.reset();
        return Disposition::Consumed;
    case Phase::Changed:
        accumX_ += dx;
        accumY_ += dy;
        if (!fired_)
            evaluate();
        return Disposition::Consumed;
    case Phase::None:
    case Phase::Momentum:
        return Disposition::PassOn;
    }
    return Disposition::PassOn;
}

SwipeTracker::Disposition SwipeTracker::handleUnphased(double dx, double dy, long long ms)
{
    if (!lastUnphasedMs_ || ms - *lastUnphasedMs_ > kGesturePauseMs || ms < *lastUnphasedMs_)
        reset();
    lastUnphasedMs_ = ms;
    return handlePhased(Phase::Changed, dx, dy);
}

void SwipeTracker::evaluate()
{
    const double ax = std::fabs(accumX_);
    const double ay = std::fabs(accumY_);
    std::optional<Direction> dir;
    if (ax > kThreshold && ay < ax)
        dir = accumX_ < 0 ? Direction::Left : Direction::Right;
    else if (ay > kThreshold)
        dir = accumY_ < 0 ? Direction::Up : Direction::Down;
    if (!dir)
        return;
    fired_ = true;
    emit swiped(*dir);
}
