/*
 * Moves test time by hand: set() stores the new date and fireDue() fires the alarms it has
 * reached. The clock keeps only weak pointers to alarms, which belong to whoever asked for them.
 */
#include "support/ManualWallClock.h"

#include <QTimer>
#include <algorithm>

std::unique_ptr<WallClockAlarm> ManualWallClock::makeAlarm()
{
    auto alarm = std::make_unique<ManualAlarm>(*this);
    alarms_.emplace_back(alarm.get());
    return alarm;
}

void ManualWallClock::set(const QDateTime& date)
{
    now_ = date;
    fireDue();
}

int ManualWallClock::armedAlarms() const
{
    return static_cast<int>(std::count_if(alarms_.begin(), alarms_.end(),
                                          [](const QPointer<ManualAlarm>& a) { return a && a->isArmed(); }));
}

void ManualWallClock::fireDue()
{
    // The earliest due alarm is sought afresh after each firing, since a slot may arm, cancel,
    // create or delete alarms. With alarms at 10:05 and 10:02, a jump to 10:10 fires 10:02 first.
    for (;;) {
        ManualAlarm* next = nullptr;
        for (const auto& a : alarms_)
            if (a && a->isArmed() && a->date() <= now_ && (!next || a->date() < next->date()))
                next = a;
        if (!next)
            return;
        next->fire();
    }
}

void ManualAlarm::arm(const QDateTime& at)
{
    if (!at.isValid()) {
        cancel();
        return;
    }
    at_ = at;
    armed_ = true;
    // Like the real alarm, a date already reached fires in a later turn of the event loop.
    if (at_ <= clock_.now())
        QTimer::singleShot(0, this, [this] {
            if (armed_ && at_ <= clock_.now())
                fire();
        });
}
