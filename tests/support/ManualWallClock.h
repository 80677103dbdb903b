#pragma once
// A wall clock that moves only when the test says so. Its alarms fire, synchronously and in date
// order, when set() or advance() takes the clock to or past their dates; a clock set back leaves
// them waiting for their dates.
#include "Platform/WallClock.h"

#include <QPointer>
#include <vector>

class ManualWallClock final : public WallClock {
public:
    explicit ManualWallClock(QDateTime start = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::LocalTime))
        : now_(std::move(start))
    {
    }

    QDateTime now() const override { return now_; }
    std::unique_ptr<WallClockAlarm> makeAlarm() override;

    void set(const QDateTime& date);
    void advance(double seconds) { set(now_.addMSecs(static_cast<qint64>(seconds * 1000.0))); }
    // Alarms armed now.
    int armedAlarms() const;

private:
    friend class ManualAlarm;
    void fireDue();
    QDateTime now_;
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
