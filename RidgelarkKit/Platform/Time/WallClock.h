#pragma once
// The wall clock: the present date, and alarms that go off at a date on the wall clock. An alarm
// keeps to its date when the machine sleeps through it or the clock is set (it fires on waking,
// or as soon as the new time has reached its date), so a kitchen timer ends when the clock says
// so. The clock also names the zone local time is shown in: every conversion of the program to
// local time goes through it. Tests use a manual clock (tests/support/ManualWallClock.h) in the
// zone they need.
#include <QDateTime>
#include <QObject>
#include <QTimeZone>
#include <memory>

class WallClockAlarm : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~WallClockAlarm() override = default;

    // Sets the alarm for `at`, replacing any earlier date; a date that has already passed fires
    // at once (in a later turn of the event loop). An invalid date only cancels.
    virtual void arm(const QDateTime& at) = 0;
    // Takes the alarm back; a cancelled alarm never fires.
    virtual void cancel() = 0;
    virtual bool isArmed() const = 0;

signals:
    // Once per arming, on the alarm's thread, when the wall clock reaches the date.
    void fired();
};

class WallClock {
public:
    virtual ~WallClock() = default;
    virtual QDateTime now() const = 0;
    // The zone the user's local time is in (the system's, asked at each call, for the real clock).
    virtual QTimeZone timeZone() const = 0;
    // `at` as local time; an invalid date stays invalid.
    QDateTime local(const QDateTime& at) const { return at.isValid() ? at.toTimeZone(timeZone()) : at; }
    // A new, unarmed alarm on this clock. It costs nothing until it is armed.
    virtual std::unique_ptr<WallClockAlarm> makeAlarm() = 0;

    // The system's real-time clock in the system's zone (UTC when the system names none it knows);
    // alarms are timerfd timers on CLOCK_REALTIME.
    static WallClock& system();
};
