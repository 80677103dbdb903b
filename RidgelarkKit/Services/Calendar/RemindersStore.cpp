#include "Services/Calendar/RemindersStore.h"

#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "Platform/WallClock.h"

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
    : QObject(parent), defaults_(defaults), source_(std::move(source)), clock_(clock)
{
}

RemindersStore::Item RemindersStore::item(const CalendarTask& task)
{
    Item item;
    item.id = task.id;
    item.title = task.title.isEmpty() ? QStringLiteral("(Untitled)") : task.title;
    if (task.due) {
        item.hasTime = task.due->time.has_value();
        if (task.due->date.isValid()) {
            QDateTime due;
            if (!task.due->time)
                due = task.due->date.startOfDay();
            else if (task.due->zone.isValid())
                due = QDateTime(task.due->date, *task.due->time, task.due->zone).toLocalTime();
            else
                due = QDateTime(task.due->date, *task.due->time);
            if (due.isValid())
                item.due = due;
        }
    }
    return item;
}

QList<RemindersStore::Item> RemindersStore::items(const QList<CalendarTask>& tasks)
{
    QList<Item> out;
    out.reserve(tasks.size());
    for (const CalendarTask& task : tasks)
        out.append(item(task));
    std::stable_sort(out.begin(), out.end(), [](const Item& a, const Item& b) {
        if (!a.due || !b.due)
            return a.due.has_value() && !b.due.has_value();
        return *a.due < *b.due;
    });
    if (out.size() > kLimit)
        out.resize(kLimit);
    return out;
}

void RemindersStore::setAuthorized(bool authorized)
{
    authorized_ = authorized;
    emit authorizedChanged();
}

void RemindersStore::refresh()
{
    setAuthorized(defaults_.boolForKey(QLatin1String(kAccessKey)) && !unreachable_);
    if (authorized_)
        load();
}

void RemindersStore::requestAccess()
{
    defaults_.setBool(QLatin1String(kAccessKey), true);
    unreachable_ = false;
    load();
}

void RemindersStore::load()
{
    if (!source_)
        return;
    const quint64 number = ++loadsStarted_;
    source_->fetchOpenTasks(this, [this, number](std::optional<QList<CalendarTask>> found) {
        if (number != loadsStarted_)
            return; // a later load answers for the tile
        if (!found) {
            unreachable_ = true;
            trace(QStringLiteral("Reminders: no calendar service"));
            setAuthorized(false);
            return;
        }
        if (!authorized_)
            setAuthorized(true);
        QList<CalendarTask> open = std::move(*found);
        // A row whose tick is still saving stays (the save may fail); one saved after this load
        // started is done, whatever the load read.
        open.removeIf([this, number](const CalendarTask& task) {
            const auto saved = saved_.constFind(task.id);
            return saved != saved_.cend() && *saved >= number;
        });
        // This load started after every tick it could miss was saved: the ticks are settled.
        saved_.removeIf([number](const QHash<QString, quint64>::iterator& it) { return it.value() < number; });
        reminders_ = items(open);
        trace(QStringLiteral("Reminders loaded: %1").arg(reminders_.size()));
        emit remindersChanged();
    });
}

void RemindersStore::complete(const QString& id)
{
    if (!source_ || saving_.contains(id))
        return;
    saving_.insert(id);
    source_->completeTask(id, clock_.now().toUTC(), this, [this, id](CompletionResult result) {
        saving_.remove(id);
        if (result.outcome == CompletionOutcome::failed) {
            remindersLog().error(QStringLiteral("Reminder %1 could not be completed: %2").arg(id, result.error));
            return;
        }
        trace(QStringLiteral("Reminder %1 completed (%2)")
                  .arg(id, result.outcome == CompletionOutcome::saved ? QStringLiteral("saved")
                                                                       : QStringLiteral("no longer in the store")));
        saved_.insert(id, loadsStarted_);
        reminders_.removeIf([&id](const Item& item) { return item.id == id; });
        emit remindersChanged();
    });
}
