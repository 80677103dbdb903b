#pragma once
// The kitchen timer: counts down to an end date on the wall clock, can pause and resume, and
// plays the alert sound when the time is up, whatever the panel shows. Nothing is saved.
//
// States: idle (no end date, nothing paused), running (end date), paused (no end date, a
// remainder above 0). The timer tile resets the store by writing the three fields itself:
// setEndDate({}), setPausedRemaining(0), invalidateFireTimer().
#include <QDateTime>
#include <QObject>
#include <memory>
#include <optional>

class SoundPlayer;
class WallClock;
class WallClockAlarm;

class TimerStore : public QObject {
    Q_OBJECT
    // Invalid while no run is under way.
    Q_PROPERTY(QDateTime endDate READ endDateValue NOTIFY endDateChanged)
    Q_PROPERTY(double pausedRemaining READ pausedRemaining WRITE setPausedRemaining NOTIFY pausedRemainingChanged)

public:
    // Idle. The clock and the player must outlive the store.
    TimerStore(WallClock& clock, SoundPlayer& sound, QObject* parent = nullptr);
    ~TimerStore() override;

    const std::optional<QDateTime>& endDate() const { return endDate_; }
    QDateTime endDateValue() const { return endDate_.value_or(QDateTime()); }
    double pausedRemaining() const { return pausedRemaining_; }
    bool isRunning() const { return endDate_.has_value(); }

    // Each setter publishes, also an unchanged value.
    void setEndDate(const std::optional<QDateTime>& date);
    void setPausedRemaining(double seconds);
    // The alarm that ends the run at the end date; armed only while a run is pending.
    const WallClockAlarm& fireTimer() const { return *fireTimer_; }
    // Takes back the pending end of the run, if any.
    void invalidateFireTimer();

    // A new run of minutes × 60 seconds from now, replacing any run or pause.
    void start(int minutes);
    // When running: keeps what is left (0 when the end has passed) and stops.
    void pause();
    // When paused: runs again for what was left.
    void resume();
    // Seconds left: until the end date, never below 0, while running; else the paused remainder.
    double remaining(const QDateTime& at) const;

signals:
    void endDateChanged();
    void pausedRemainingChanged();

private:
    void scheduleFire();
    void finishRun(quint64 run);

    WallClock& clock_;
    SoundPlayer& sound_;
    std::unique_ptr<WallClockAlarm> fireTimer_;
    std::optional<QDateTime> endDate_;
    double pausedRemaining_ = 0;
    // Counts armings and invalidations: the end of a run that was replaced, paused or reset
    // before its queued handling ran is dropped.
    quint64 run_ = 0;
};
