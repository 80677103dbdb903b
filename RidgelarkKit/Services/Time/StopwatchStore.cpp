/*
 * Banks the seconds of each finished run in accumulated_ and works out the open run on demand from
 * startedAt_, so nothing has to tick between toggles.
 */
#include "Services/Time/StopwatchStore.h"

#include "Platform/Time/WallClock.h"

#include <algorithm>

StopwatchStore::StopwatchStore(WallClock& clock, QObject* parent) : QObject(parent), clock_(clock) {}

void StopwatchStore::setRunning(bool running)
{
    running_ = running;
    emit runningChanged();
}

void StopwatchStore::toggle()
{
    if (!running_) {
        startedAt_ = clock_.now();
        setRunning(true);
        return;
    }
    if (startedAt_)
        accumulated_ += std::max(0.0, startedAt_->msecsTo(clock_.now()) / 1000.0);
    // Cleared before the signal goes out, otherwise a slot calling elapsed() would count the
    // banked run twice.
    startedAt_.reset();
    setRunning(false);
}

double StopwatchStore::elapsed(const QDateTime& t) const
{
    if (!startedAt_)
        return accumulated_;
    return accumulated_ + std::max(0.0, startedAt_->msecsTo(t) / 1000.0);
}
