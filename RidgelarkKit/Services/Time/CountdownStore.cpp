/*
 * Keeps a title and a target moment in step with the user defaults. The constructor loads both,
 * replacing a missing title or an unusable target by a default. Each setter updates its field,
 * emits the signal and then saves the pair.
 */
#include "Services/Time/CountdownStore.h"

#include "Platform/Core/CheckedConversion.h"
#include "Platform/Files/UserDefaults.h"
#include "Platform/Time/WallClock.h"

namespace {

// The stored target, when it is a date the program can show and count to.
std::optional<QDateTime> storedTarget(const UserDefaults& defaults, const WallClock& clock)
{
    const std::optional<double> seconds = defaults.numberForKey(QLatin1String(CountdownStore::kTargetKey));
    if (!seconds)
        return std::nullopt;
    const auto ms = CheckedConversion::roundedInt64(*seconds * 1000.0);
    if (!ms)
        return std::nullopt;
    // Years 1…9999 hold about ±2.6e14 ms around 1970; anything beyond is refused before Qt sees it.
    constexpr qint64 kLimit = 400'000'000'000'000LL;
    if (*ms < -kLimit || *ms > kLimit)
        return std::nullopt;
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
    // The limit above is wider than the allowed years, reaching about 12,700 years from 1970, so
    // the year still needs its own check.
    const int year = date.date().year();
    if (!date.isValid() || year < 1 || year > 9999)
        return std::nullopt;
    return clock.local(date);
}

} // namespace

CountdownStore::CountdownStore(UserDefaults& defaults, WallClock& clock, QObject* parent)
    : QObject(parent), defaults_(defaults), clock_(clock)
{
    const QString stored = defaults_.stringForKey(QLatin1String(kTitleKey));
    title_ = stored.isNull() ? QStringLiteral("New Year") : stored;
    target_ = storedTarget(defaults_, clock).value_or(defaultTarget(clock.now(), clock.timeZone()));
}

QTimeZone CountdownStore::localZone() const
{
    return clock_.timeZone();
}

void CountdownStore::setTitle(const QString& title)
{
    title_ = title;
    emit titleChanged();
    save();
}

void CountdownStore::setTarget(const QDateTime& target)
{
    target_ = target;
    emit targetChanged();
    save();
}

QDateTime CountdownStore::defaultTarget(const QDateTime& now, const QTimeZone& zone)
{
    // The year is the zone's own: at 23:30 UTC on 31 December a zone one hour ahead is already in
    // the next year, so its target is a year later than UTC's.
    const QDate today = now.toTimeZone(zone).date();
    const QDate newYear(today.year() + 1, 1, 1);
    const QDateTime date = newYear.isValid() ? newYear.startOfDay(zone) : QDateTime();
    return date.isValid() ? date : now.addSecs(2'592'000);
}

void CountdownStore::save()
{
    // Editing just the title also stores the current target, so a default New Year then stays
    // fixed instead of moving on at later starts.
    defaults_.setString(QLatin1String(kTitleKey), title_);
    defaults_.setDouble(QLatin1String(kTargetKey), target_.toMSecsSinceEpoch() / 1000.0);
}
