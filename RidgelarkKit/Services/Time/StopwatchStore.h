#pragma once
// The stopwatch: adds up running time across starts and stops. The elapsed time at t is
// accumulated() plus, while a run is under way, t − startedAt() but never below 0. The tile
// computes it and resets the store through the setters (accumulated 0, no start, not running).
// Nothing is saved.
#include <QDateTime>
#include <QObject>
#include <optional>

class WallClock;

class StopwatchStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)

public:
    // Stopped, nothing accumulated. The clock must outlive the store.
    explicit StopwatchStore(WallClock& clock, QObject* parent = nullptr);

    bool running() const { return running_; }
    // Publishes, also an unchanged value.
    void setRunning(bool running);
    double accumulated() const { return accumulated_; }
    void setAccumulated(double seconds) { accumulated_ = seconds; }
    const std::optional<QDateTime>& startedAt() const { return startedAt_; }
    void setStartedAt(const std::optional<QDateTime>& date) { startedAt_ = date; }

    // Starts a run when stopped; ends it and adds its length (never negative) when running.
    void toggle();

    // The elapsed seconds at `t` from the two fields.
    double elapsed(const QDateTime& t) const;

signals:
    void runningChanged();

private:
    WallClock& clock_;
    bool running_ = false;
    double accumulated_ = 0;
    std::optional<QDateTime> startedAt_;
};
