/*
 * Runs callbacks from Qt timers, each owned by a handle that stops its timer when cancelled or
 * destroyed. The callback sits in a shared pointer that the timer's slot sees only weakly, so
 * dropping the handle's reference disarms it, while a callback already running stays alive until
 * it returns.
 */
#include "Platform/Time/Scheduler.h"

#include <QTimer>
#include <cmath>
#include <limits>

namespace {

class TimerWork final : public ScheduledWork {
public:
    TimerWork(int ms, bool repeating, std::function<void()> work)
        : timer_(new QTimer), work_(std::make_shared<std::function<void()>>(std::move(work)))
    {
        timer_->setSingleShot(!repeating);
        timer_->setTimerType(repeating ? Qt::CoarseTimer : Qt::PreciseTimer);
        // The work may destroy this handle while it runs: it holds its own reference.
        std::weak_ptr<std::function<void()>> weak = work_;
        QObject::connect(timer_, &QTimer::timeout, [weak] {
            if (auto work = weak.lock(); work && *work)
                (*work)();
        });
        timer_->start(ms);
    }
    ~TimerWork() override
    {
        timer_->stop();
        // The timer may be the sender of the signal being handled right now.
        timer_->deleteLater();
    }
    void cancel() override
    {
        timer_->stop();
        // A timeout that still arrives after this finds the weak pointer expired and does nothing.
        work_.reset();
    }

private:
    QTimer* timer_;
    std::shared_ptr<std::function<void()>> work_;
};

class QtScheduler final : public Scheduler {
public:
    std::unique_ptr<ScheduledWork> after(double seconds, std::function<void()> work) override
    {
        return std::make_unique<TimerWork>(timerMilliseconds(seconds), false, std::move(work));
    }
    std::unique_ptr<ScheduledWork> every(double seconds, std::function<void()> work) override
    {
        // At least 1 ms, as a repeating Qt timer of 0 ms would fire on every turn of the event
        // loop: 0.0004 s rounds to 0 and becomes 1.
        return std::make_unique<TimerWork>(std::max(1, timerMilliseconds(seconds)), true, std::move(work));
    }
};

} // namespace

std::shared_ptr<Scheduler> Scheduler::timers()
{
    return std::make_shared<QtScheduler>();
}

int Scheduler::timerMilliseconds(double seconds)
{
    if (!std::isfinite(seconds) || seconds <= 0)
        return seconds == std::numeric_limits<double>::infinity() ? std::numeric_limits<int>::max() : 0;
    const double ms = std::round(seconds * 1000.0);
    // Compared as a double before the cast, because converting an out-of-range double to int is
    // undefined; the cap is about 24.8 days.
    if (ms >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(ms);
}
