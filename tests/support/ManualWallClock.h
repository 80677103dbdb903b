#pragma once
// A wall clock that moves only when the test says so. Its alarms fire, synchronously and in date
// order, when set() or advance() takes the clock to or past their dates; a clock set back leaves
// them waiting for their dates. Local time is in the zone given (UTC unless the test names one).
#include "Platform/Time/WallClock.h"

#include <QPointer>
#include <vector>

class ManualWallClock final : public WallClock {
public:
    // Starts at `start` (10:00 on Monday 14 December 2026 in the zone when not given).
    explicit ManualWallClock(QDateTime start = {}, QTimeZone zone = QTimeZone::utc())
        : now_(start.isValid() ? std::move(start) : QDateTime(QDate(2026, 12, 14), QTime(10, 0), zone)),
          zone_(std::move(zone))
    {
    }

    QDateTime now() const override { return now_; }
    QTimeZone timeZone() const override { return zone_; }
    std::unique_ptr<WallClockAlarm> makeAlarm() override;

    void set(const QDateTime& date);
    // The user moved to another zone: local time is read in `zone` from now on.
    void setTimeZone(QTimeZone zone) { zone_ = std::move(zone); }
    void advance(double seconds) { set(now_.addMSecs(static_cast<qint64>(seconds * 1000.0))); }
    // Alarms armed now.
    int armedAlarms() const;

private:
    friend class ManualAlarm;
    void fireDue();
    QDateTime now_;
    QTimeZone zone_;
    std::vector<QPointer<class ManualAlarm>> alarms_;
};

class ManualAlarm final : public WallClockAlarm {
public:
    explicit ManualAlarm(ManualWallClock& clock) : clock_(clock) {}
    void arm(const QDateTime& at) override;
    void cancel() override { armed_ = false; }
    bool isArmed() const override { return armed_; }
    const QDateTime& date() const { return at_; }
    void fire()
    {
        armed_ = false;
        emit fired();
    }

private:
    ManualWallClock& clock_;
    QDateTime at_;
    bool armed_ = false;
};
