/*
 * Samples CPU load and memory share on a repeating timer and publishes them as Qt properties. The
 * timer handle doubles as the on/off state. The reader outlives each pause, so the histories
 * continue where they stopped.
 */
#include "Services/System/SystemHistoryStore.h"

#include "Platform/Time/Scheduler.h"
#include "Platform/System/SystemCounters.h"

SystemHistoryStore::SystemHistoryStore(std::shared_ptr<SystemCounters> counters, Scheduler& scheduler, QObject* parent)
    : QObject(parent), reader_(std::move(counters)), scheduler_(scheduler)
{
}

SystemHistoryStore::~SystemHistoryStore() = default;

void SystemHistoryStore::setActive(bool on)
{
    if (!on) {
        timer_.reset();
        return;
    }
    if (timer_)
        return;
    // After a pause this first CPU load is the average over the whole pause, because the reader
    // kept its old counters.
    sample();
    // The handle belongs to this store, so the work can never run after the store is gone.
    timer_ = scheduler_.every(interval, [this] { sample(); });
}

void SystemHistoryStore::sample()
{
    snapshot_ = reader_.read();
    emit snapshotChanged();
    cpuHistory_ = QList<double>(reader_.cpuHistory().begin(), reader_.cpuHistory().end());
    emit cpuHistoryChanged();
    memHistory_ = QList<double>(reader_.memHistory().begin(), reader_.memHistory().end());
    emit memHistoryChanged();
}
