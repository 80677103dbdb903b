#include "Services/Time/TimerStore.h"

#include "Platform/Core/CheckedConversion.h"
#include "Platform/Sound/SoundPlayer.h"
#include "Platform/Time/WallClock.h"

#include <QMetaObject>
#include <algorithm>

TimerStore::TimerStore(WallClock& clock, SoundPlayer& sound, QObject* parent)
    : QObject(parent), clock_(clock), sound_(sound), fireTimer_(clock.makeAlarm())
{
    connect(fireTimer_.get(), &WallClockAlarm::fired, this, [this] {
        // The end takes effect in a later turn of the event loop, and only for the run that
        // armed this alarm.
        const quint64 run = run_;
        QMetaObject::invokeMethod(this, [this, run] { finishRun(run); }, Qt::QueuedConnection);
    });
}

TimerStore::~TimerStore() = default;

void TimerStore::setEndDate(const std::optional<QDateTime>& date)
{
    endDate_ = date;
    emit endDateChanged();
}

void TimerStore::setPausedRemaining(double seconds)
{
    pausedRemaining_ = seconds;
    emit pausedRemainingChanged();
}

void TimerStore::invalidateFireTimer()
{
    ++run_;
    fireTimer_->cancel();
}

void TimerStore::start(int minutes)
{
    setEndDate(clock_.now().addSecs(static_cast<qint64>(minutes) * 60));
    setPausedRemaining(0);
    scheduleFire();
}

void TimerStore::pause()
{
    if (!endDate_)
        return;
    setPausedRemaining(std::max(0.0, clock_.now().msecsTo(*endDate_) / 1000.0));
    setEndDate(std::nullopt);
    invalidateFireTimer();
}

void TimerStore::resume()
{
    if (!(pausedRemaining_ > 0))
        return;
    // Whole milliseconds: the remainder was measured in them. A remainder written from outside
    // that no date can hold (infinite) leaves the timer paused.
    const auto ms = CheckedConversion::roundedInt64(pausedRemaining_ * 1000.0);
    if (!ms)
        return;
    setEndDate(clock_.now().addMSecs(*ms));
    setPausedRemaining(0);
    scheduleFire();
}

double TimerStore::remaining(const QDateTime& at) const
{
    if (endDate_)
        return std::max(0.0, at.msecsTo(*endDate_) / 1000.0);
    return pausedRemaining_;
}

void TimerStore::scheduleFire()
{
    invalidateFireTimer();
    if (!endDate_)
        return;
    fireTimer_->arm(*endDate_);
}

void TimerStore::finishRun(quint64 run)
{
    if (run != run_)
        return;
    setEndDate(std::nullopt);
    setPausedRemaining(0);
    sound_.alert();
}
