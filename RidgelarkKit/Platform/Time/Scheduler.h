#pragma once
// Delayed and repeating work on the main thread. The real scheduler uses Qt timers; tests use a
// manual clock (ManualScheduler in tests/support/Fakes.h) to step through time.
#include <functional>
#include <memory>

class ScheduledWork {
public:
    virtual ~ScheduledWork() = default; // destroying the handle cancels the work
    virtual void cancel() = 0;
};

class Scheduler {
public:
    virtual ~Scheduler() = default;
    // Runs `work` once, `seconds` from now, unless the handle is cancelled or destroyed first.
    // Non-finite or negative delays run as soon as possible; huge ones are capped.
    virtual std::unique_ptr<ScheduledWork> after(double seconds, std::function<void()> work) = 0;
    // Runs `work` every `seconds` until the handle is cancelled or destroyed.
    virtual std::unique_ptr<ScheduledWork> every(double seconds, std::function<void()> work) = 0;

    // A scheduler over Qt timers on the calling thread's event loop (the program builds one, in
    // PlatformServices::system()).
    static std::shared_ptr<Scheduler> timers();
    // Milliseconds for a timer: non-finite and negative values give 0, values beyond what a
    // timer holds give its maximum.
    static int timerMilliseconds(double seconds);
};
