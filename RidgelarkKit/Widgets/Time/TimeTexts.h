#pragma once
// The time texts and fractions of the time tiles (timer, stopwatch, countdown, day progress),
// kept apart from their views so that the arithmetic is checked on its own.
#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace TimeTexts {

// The kitchen timer's "%02d:%02d": seconds rounded half away from zero, minutes not limited.
// 299.6 → "05:00", 299.4 → "04:59". "--:--" for a value no integer holds.
QString timerText(double seconds);

// The stopwatch's "%02d:%02d.%02d" of minutes, seconds and hundredths (hundredths rounded half
// away from zero): 59.996 → "01:00.00", 7503.07 → "125:03.07". "--:--.--" for a value no
// integer holds.
QString stopwatchText(double seconds);

// What is left until a countdown's target, as the user's calendar counts it: whole calendar days
// (a day across a daylight-saving change is that day's length), then hours and minutes; seconds
// are dropped; the calendar is that of `zone`. `past` when the target is not later than `now`.
struct CountdownLeft {
    qint64 days = 0;
    qint64 hours = 0;
    qint64 minutes = 0;
    bool past = true;
    bool operator==(const CountdownLeft&) const = default;
};
CountdownLeft countdownLeft(const QDateTime& now, const QDateTime& target, const QTimeZone& zone);
// "%dh %dm left".
QString countdownHoursMinutes(const CountdownLeft& left);

// The periods of the day progress tile.
enum class Period { day, weekOfYear, month };
// The part of the calendar period of `zone` containing `at` that lies before it, 0…1 (0 for a NaN
// or an invalid date). Weeks start on `firstDayOfWeek`.
double periodProgress(Period period, const QDateTime& at, Qt::DayOfWeek firstDayOfWeek, const QTimeZone& zone);
// The calendar period of `zone` containing `at`, as milliseconds since the epoch: its start and
// the start of the next (both 0 for an invalid date or a period the zone cannot place).
struct PeriodBounds {
    qint64 start = 0;
    qint64 end = 0;
    bool contains(qint64 ms) const { return start < end && ms >= start && ms < end; }
    // The part of the period before `ms`, 0…1 (0 for an empty period).
    double fraction(qint64 ms) const;
};
PeriodBounds periodBounds(Period period, const QDateTime& at, Qt::DayOfWeek firstDayOfWeek, const QTimeZone& zone);
// The fraction × 100 cut toward zero, 0…100.
int percent(double fraction);

} // namespace TimeTexts
