/*
 * Adds up the scroll deltas of a gesture and emits swiped once, when the leading axis passes
 * kThreshold. Unphased events go through the same path as Phase::changed, after a pause check.
 */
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
    case Phase::began:
    case Phase::ended:
    case Phase::cancelled:
        reset();
        lastUnphasedMs_.reset();
        return Disposition::consumed;
    case Phase::changed:
        accumX_ += dx;
        accumY_ += dy;
        if (!fired_)
            evaluate();
        return Disposition::consumed;
    case Phase::none:
    case Phase::momentum:
        return Disposition::passOn;
    }
    return Disposition::passOn;
}

SwipeTracker::Disposition SwipeTracker::handleUnphased(double dx, double dy, long long ms)
{
    // A time that runs backwards also starts a new gesture; a gap of exactly 150 ms does not.
    if (!lastUnphasedMs_ || ms - *lastUnphasedMs_ > kGesturePauseMs || ms < *lastUnphasedMs_)
        reset();
    lastUnphasedMs_ = ms;
    return handlePhased(Phase::changed, dx, dy);
}

void SwipeTracker::evaluate()
{
    const double ax = std::fabs(accumX_);
    const double ay = std::fabs(accumY_);
    std::optional<Direction> dir;
    // A tie counts as vertical: 30 across and 30 down fails ay < ax and gives down.
    if (ax > kThreshold && ay < ax)
        dir = accumX_ < 0 ? Direction::left : Direction::right;
    else if (ay > kThreshold)
        dir = accumY_ < 0 ? Direction::up : Direction::down;
    if (!dir)
        return;
    fired_ = true;
    emit swiped(*dir);
}
