#pragma once
// The CPU load and memory share of the last two minutes, sampled every 2 s while sampling is on.
// Sampling is switched by the notch controller: on while the panel is open, and also while it is
// closed when a usage-graph tile is placed on any page.
#include "Services/System/SystemReader.h"

#include <QList>
#include <QObject>
#include <memory>

class ScheduledWork;
class Scheduler;
class SystemCounters;

class SystemHistoryStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(SystemSnapshot snapshot READ snapshot NOTIFY snapshotChanged)
    Q_PROPERTY(QList<double> cpuHistory READ cpuHistory NOTIFY cpuHistoryChanged)
    Q_PROPERTY(QList<double> memHistory READ memHistory NOTIFY memHistoryChanged)
public:
    // Takes no reading and starts nothing. `scheduler` paces the samples while the store is active.
    SystemHistoryStore(std::shared_ptr<SystemCounters> counters, Scheduler& scheduler, QObject* parent = nullptr);
    ~SystemHistoryStore() override;

    SystemSnapshot snapshot() const { return snapshot_; }
    QList<double> cpuHistory() const { return cpuHistory_; }
    QList<double> memHistory() const { return memHistory_; }
    bool isSampling() const { return timer_ != nullptr; }

    // On: one sample at once, then one every `interval` seconds (switching on again while on does
    // nothing). Off: the timer stops; the values and the reader's counters stay.
    void setActive(bool on);

    static constexpr double interval = 2.0;

signals:
    // Each sample assigns all three, in this order, changed or not.
    void snapshotChanged();
    void cpuHistoryChanged();
    void memHistoryChanged();

private:
    void sample();

    SystemReader reader_;
    Scheduler& scheduler_;
    std::unique_ptr<ScheduledWork> timer_;
    SystemSnapshot snapshot_;
    QList<double> cpuHistory_;
    QList<double> memHistory_;
};
