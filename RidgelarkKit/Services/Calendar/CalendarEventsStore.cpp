#include "Services/Calendar/CalendarEventsStore.h"

#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "Platform/WallClock.h"

#include <QUuid>
#include <algorithm>

CalendarEventsStore::CalendarEventsStore(UserDefaults& defaults, std::shared_ptr<CalendarSource> source,
                                         WallClock& clock, QObject* parent)
    : QObject(parent), defaults_(defaults), source_(std::move(source)), clock_(clock)
{
}

std::pair<QDateTime, QDateTime> CalendarEventsStore::dayRange(const QDateTime& now)
{
    const QDate day = now.toLocalTime().date();
    const QDateTime start = day.startOfDay();
    QDateTime end = day.addDays(1).startOfDay();
    if (!start.isValid())
        return {now, now};
    if (!end.isValid())
        end = start;
    return {start, end};
}

QList<CalendarEventsStore::Item> CalendarEventsStore::items(QList<CalendarOccurrence> occurrences)
{
    std::stable_sort(occurrences.begin(), occurrences.end(),
                     [](const CalendarOccurrence& a, const CalendarOccurrence& b) { return a.start < b.start; });
    if (occurrences.size() > kLimit)
        occurrences.resize(kLimit);
    QList<Item> out;
    out.reserve(occurrences.size());
    for (const CalendarOccurrence& o : occurrences) {
        Item item;
        item.id = o.id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : o.id;
        item.title = o.title.isEmpty() ? QStringLiteral("(No title)") : o.title;
        item.start = o.start;
        item.isAllDay = o.isAllDay;
        out.append(item);
    }
    return out;
}

void CalendarEventsStore::setAuthorized(bool authorized)
{
    authorized_ = authorized;
    emit authorizedChanged();
}

void CalendarEventsStore::refresh()
{
    setAuthorized(defaults_.boolForKey(QLatin1String(kAccessKey)) && !unreachable_);
    if (authorized_)
        load();
}

void CalendarEventsStore::requestAccess()
{
    defaults_.setBool(QLatin1String(kAccessKey), true);
    unreachable_ = false;
    load();
}

void CalendarEventsStore::load()
{
    if (!source_)
        return;
    const quint64 generation = ++loadGeneration_;
    const auto [start, end] = dayRange(clock_.now());
    source_->fetchEvents(start, end, this, [this, generation](std::optional<QList<CalendarOccurrence>> found) {
        if (generation != loadGeneration_)
            return; // a later load answers for the tile
        if (!found) {
            unreachable_ = true;
            trace(QStringLiteral("Calendar events: no calendar service"));
            setAuthorized(false);
            return;
        }
        if (!authorized_)
            setAuthorized(true);
        events_ = items(std::move(*found));
        trace(QStringLiteral("Calendar events loaded: %1").arg(events_.size()));
        emit eventsChanged();
    });
}
