/*
 * Turns open tasks from the calendar source into the short list on show and sends ticks back to
 * the source. A load arrives in fetch(), whose reply must pass acceptReply() before it is
 * filtered, converted and published; a tick enters at complete() and changes the list only in its
 * reply. Both can be under way at once, so they share two records: saving_ holds the ids being
 * saved, and saved_ ties a finished save to the count of loads started by then.
 */
#include "Services/Calendar/RemindersStore.h"

#include "Platform/Core/Log.h"
#include "Platform/Time/WallClock.h"

#include <algorithm>

namespace {
const Logger& remindersLog()
{
    static const Logger log(QStringLiteral("Reminders"));
    return log;
}
} // namespace

RemindersStore::RemindersStore(UserDefaults& defaults, std::shared_ptr<CalendarSource> source, WallClock& clock,
                               QObject* parent)
    : CalendarAccessStore(defaults, std::move(source), clock, kAccessKey, QStringLiteral("Reminders"), parent)
{
}

RemindersStore::Item RemindersStore::item(const CalendarTask& task, const QTimeZone& zone)
{
    Item item;
    item.id = task.id;
    item.title = task.title.isEmpty() ? QStringLiteral("(Untitled)") : task.title;
    if (task.due) {
        item.hasTime = task.due->time.has_value();
        if (task.due->date.isValid()) {
            // A time with its own zone is converted: 09:00 in New York in winter becomes 15:00 for
            // a user in Berlin.
            QDateTime due;
            if (!task.due->time)
                due = task.due->date.startOfDay(zone);
            else if (task.due->zone.isValid())
                due = QDateTime(task.due->date, *task.due->time, task.due->zone).toTimeZone(zone);
            else
                due = QDateTime(task.due->date, *task.due->time, zone);
            if (due.isValid())
                item.due = due;
        }
    }
    return item;
}

QList<RemindersStore::Item> RemindersStore::items(const QList<CalendarTask>& tasks, const QTimeZone& zone)
{
    QList<Item> out;
    out.reserve(tasks.size());
    for (const CalendarTask& task : tasks)
        out.append(item(task, zone));
    // Undated items compare as equal, which keeps the ordering strict. Undated A, B due 10:00 and
    // C due 09:00 come out as C, B, A.
    std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) {
        if (!a.due || !b.due)
            return a.due.has_value() && !b.due.has_value();
        return *a.due < *b.due;
    });
    // Cutting comes after sorting, so the earliest due dates survive.
    if (out.size() > kLimit)
        out.resize(kLimit);
    return out;
}

void RemindersStore::fetch(quint64 load)
{
    source()->fetchOpenTasks(this, [this, load](std::optional<QList<CalendarTask>> found) {
        if (!acceptReply(load, found.has_value()))
            return;
        QList<CalendarTask> open = std::move(*found);
        // A row whose tick is still saving stays (the save may fail); one saved after this load
        // started is done, whatever the load read.
        open.removeIf([this, load](const CalendarTask& task) {
            const auto saved = saved_.constFind(task.id);
            return saved != saved_.cend() && *saved >= load;
        });
        // This load started after every tick it could miss was saved: the ticks are settled.
        saved_.removeIf([load](const QHash<QString, quint64>::iterator& it) { return it.value() < load; });
        reminders_ = items(open, clock().timeZone());
        trace(QStringLiteral("Reminders loaded: %1").arg(reminders_.size()));
        emit remindersChanged();
    });
}

void RemindersStore::complete(const QString& id)
{
    if (!source() || saving_.contains(id))
        return;
    // Marked before the request goes out, so a second tick finds the id even if the reply comes at
    // once.
    saving_.insert(id);
    source()->completeTask(id, clock().now().toUTC(), this, [this, id](CompletionResult result) {
        saving_.remove(id);
        if (result.outcome == CompletionOutcome::failed) {
            remindersLog().error(QStringLiteral("Reminder %1 could not be completed: %2").arg(id, result.error));
            return;
        }
        trace(QStringLiteral("Reminder %1 completed (%2)")
                  .arg(id, result.outcome == CompletionOutcome::saved ? QStringLiteral("saved")
                                                                       : QStringLiteral("no longer in the store")));
        // With five loads started, the reply of load 5 drops this id (5 >= 5), while load 6 shows
        // what it read and clears the entry (5 < 6).
        saved_.insert(id, loadsStarted());
        reminders_.removeIf([&id](const Item& item) { return item.id == id; });
        emit remindersChanged();
    });
}
