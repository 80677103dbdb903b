#pragma once
// Time since a start on the steady clock a tile is handed (TileContext::steadyClock), for the phase
// of an animation. Without a clock it never moves: the animation rests at its first phase.
#include "Platform/Time/MonotonicClock.h"

#include <QtGlobal>

class PhaseClock {
public:
    explicit PhaseClock(const MonotonicClock* clock) : clock_(clock) {}

    void start()
    {
        start_ = seconds();
        valid_ = true;
    }
    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }
    // Milliseconds since start(); 0 before it.
    qint64 elapsed() const { return valid_ ? qint64((seconds() - start_) * 1000.0) : 0; }

private:
    double seconds() const { return clock_ ? clock_->seconds() : 0.0; }

    const MonotonicClock* clock_ = nullptr;
    double start_ = 0.0;
    bool valid_ = false;
};
