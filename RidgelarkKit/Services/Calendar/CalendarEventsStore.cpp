/*
 * Loads the current day's events and turns them into the items to show. The base class decides
 * when to load and which reply counts; fetch() supplies the day's bounds and, once a reply is
 * accepted, replaces the whole list and announces it.
 */
#include "Services/Calendar/CalendarEventsStore.h"

#include "Platform/Core/Log.h"
#include "Platform/Time/WallClock.h"

#include <QUuid>
#include <algorithm>

CalendarEventsStore::CalendarEventsStore(UserDefaults& defaults, std::shared_ptr<CalendarSource> source,
                                         WallClock& clock, QObject* parent)
    : CalendarAccessStore(defaults, std::move(source), clock, kAccessKey, QStringLiteral("Calendar events"), parent)
{
}

std::pair<QDateTime, QDateTime> CalendarEventsStore::dayRange(const QDateTime& now, const QTimeZone& zone)
{
    const QDate day = now.toTimeZone(zone).date();
    const QDateTime start = day.startOfDay(zone);
    // Taken from the next date and not as 24 hours on, so a day with a clock change comes out 23
    // or 25 hours long.
    QDateTime end = day.addDays(1).startOfDay(zone);
    if (!start.isValid())
        return {now, now};
    if (!end.isValid())
        end = start;
    return {start, end};
}

QList<CalendarEventsStore::Item> CalendarEventsStore::items(QList<CalendarOccurrence> occurrences)
{
    // Sorted before the cut, so that the earliest events are the ones kept. Events with equal
    // starts stay in the source's order.
    std::stable_sort(occurrences.begin(), occurrences.end(),
                     [](const CalendarOccurrence& a, const CalendarOccurrence& b) { return a.start < b.start; });
    if (occurrences.size() > kLimit)
        occurrences.resize(kLimit);
    QList<Item> out;
    out.reserve(occurrences.size());
    for (const CalendarOccurrence& o : occurrences) {
        Item item;
        // An event without an id gets a new random one at each load.
        item.id = o.id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() : o.id;
        item.title = o.title.isEmpty() ? QStringLiteral("(No title)") : o.title;
        item.start = o.start;
        item.isAllDay = o.isAllDay;
        out.append(item);
    }
    return out;
}

void CalendarEventsStore::fetch(quint64 load)
{
    const auto [start, end] = dayRange(clock().now(), clock().timeZone());
    source()->fetchEvents(start, end, this, [this, load](std::optional<QList<CalendarOccurrence>> found) {
        if (!acceptReply(load, found.has_value()))
            return;
        // An accepted reply has a value, since acceptReply() turns down one that did not reach the
        // service.
        events_ = items(std::move(*found));
        trace(QStringLiteral("Calendar events loaded: %1").arg(events_.size()));
        emit eventsChanged();
    });
}
