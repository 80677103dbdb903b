#pragma once
// Seconds on a clock that only moves forward: a change of the wall clock never moves it.
class MonotonicClock {
public:
    virtual ~MonotonicClock() = default;
    virtual double seconds() const = 0;
    // The system's steady clock.
    static const MonotonicClock& system();
};
