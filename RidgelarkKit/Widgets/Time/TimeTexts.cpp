/*
 * Turns seconds, dates and fractions into the texts and numbers that time tiles show. The
 * functions keep no state and take the moment and the zone as arguments. Unusable input gives
 * dashes, a default result or 0 instead of an error. periodProgress() finds the bounds with
 * periodBounds() and lets them work out the fraction.
 */
#include "Widgets/Time/TimeTexts.h"

#include "Platform/Core/CheckedConversion.h"

#include <cmath>

namespace TimeTexts {

QString timerText(double seconds)
{
    // Rounding comes before the split so that it carries into the minutes: 59.6 becomes 60 and
    // then "01:00", not "00:60".
    const auto s = CheckedConversion::roundedInt64(seconds);
    if (!s)
        return QStringLiteral("--:--");
    return QString::asprintf("%02lld:%02lld", static_cast<long long>(*s / 60), static_cast<long long>(*s % 60));
}

QString stopwatchText(double seconds)
{
    // The whole value is rounded to hundredths first: 59.996 gives 6000, which splits into 1
    // minute, 0 seconds and 0 hundredths.
    const auto c = CheckedConversion::roundedInt64(seconds * 100.0);
    if (!c)
        return QStringLiteral("--:--.--");
    const long long h = *c;
    return QString::asprintf("%02lld:%02lld.%02lld", h / 6000, (h / 100) % 60, h % 100);
}

CountdownLeft countdownLeft(const QDateTime& now, const QDateTime& target, const QTimeZone& zone)
{
    // A target equal to now counts as past, which is the default of CountdownLeft.
    if (!now.isValid() || !target.isValid() || !(target > now))
        return {};
    const QDateTime from = now.toTimeZone(zone);
    const QDateTime to = target.toTimeZone(zone);
    // Whole days: the most days that, added on the calendar (same wall time), stay at or before
    // the target.
    qint64 days = from.date().daysTo(to.date());
    QDateTime mark = from.addDays(days);
    while (days > 0 && mark > to) {
        --days;
        mark = from.addDays(days);
    }
    const qint64 rest = mark.secsTo(to);
    CountdownLeft left;
    left.days = days;
    left.hours = rest / 3600;
    left.minutes = (rest % 3600) / 60;
    left.past = false;
    return left;
}

QString countdownHoursMinutes(const CountdownLeft& left)
{
    return QStringLiteral("%1h %2m left").arg(left.hours).arg(left.minutes);
}

PeriodBounds periodBounds(Period period, const QDateTime& at, Qt::DayOfWeek firstDayOfWeek, const QTimeZone& zone)
{
    if (!at.isValid())
        return {};
    const QDate d = at.toTimeZone(zone).date();
    QDate first, next;
    switch (period) {
    case Period::day:
        first = d;
        next = d.addDays(1);
        break;
    case Period::weekOfYear:
        // Adding 7 keeps the remainder from going negative. With weeks starting on Sunday (7), a
        // Wednesday (3) gives (3 - 7 + 7) % 7 = 3 days back.
        first = d.addDays(-((d.dayOfWeek() - int(firstDayOfWeek) + 7) % 7));
        next = first.addDays(7);
        break;
    case Period::month:
        first = QDate(d.year(), d.month(), 1);
        next = first.addMonths(1);
        break;
    }
    // Both ends are real day starts in the zone, so a day with a clock change measures 23 or 25
    // hours, for example.
    const QDateTime start = first.startOfDay(zone);
    const QDateTime end = next.startOfDay(zone);
    if (!start.isValid() || !end.isValid())
        return {};
    return {start.toMSecsSinceEpoch(), end.toMSecsSinceEpoch()};
}

double PeriodBounds::fraction(qint64 ms) const
{
    const qint64 length = end - start;
    if (length <= 0)
        return 0;
    const double f = double(ms - start) / double(length);
    if (std::isnan(f) || f < 0)
        return 0;
    return f > 1 ? 1 : f;
}

double periodProgress(Period period, const QDateTime& at, Qt::DayOfWeek firstDayOfWeek, const QTimeZone& zone)
{
    if (!at.isValid())
        return 0;
    return periodBounds(period, at, firstDayOfWeek, zone).fraction(at.toMSecsSinceEpoch());
}

// Cutting instead of rounding keeps 0.999 at 99, so 100 appears only once the period is full.
int percent(double fraction)
{
    return CheckedConversion::clampedInt(std::trunc(fraction * 100.0), 0, 100, 0);
}

} // namespace TimeTexts
