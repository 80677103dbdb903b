/*
 * Keeps the checklist in memory as one list and mirrors it as JSON in the defaults. Each edit
 * changes a copy of the list and hands it to assign(), which swaps it in, signals and then saves.
 * open() has to come before the first edit: an added task would otherwise join an empty list and
 * be saved over the stored one. encode() and decode() share four keys and the priority texts, so a
 * change to one side needs the same change on the other.
 */
#include "Services/Notes/TaskStore.h"

#include "Platform/Files/UserDefaults.h"
#include "Services/Core/PersistedList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace {
const QString kKeyText = QString::fromLatin1(TaskStore::kKey);
} // namespace

QString TaskPriorities::rawText(TaskPriority priority)
{
    switch (priority) {
    case TaskPriority::high: return QStringLiteral("High");
    case TaskPriority::medium: return QStringLiteral("Medium");
    case TaskPriority::low: return QStringLiteral("Low");
    }
    // Reached only by a value outside the enumeration, such as one made by a cast. Without a
    // default label the compiler can warn when a new priority has no case.
    return QStringLiteral("Medium");
}

std::optional<TaskPriority> TaskPriorities::fromRawText(const QString& text)
{
    // Searching through rawText() keeps both directions in step. A priority missing from kAll
    // would be written but not recognised when read back.
    for (TaskPriority p : kAll)
        if (rawText(p) == text)
            return p;
    return std::nullopt;
}

QColor TaskPriorities::color(TaskPriority priority)
{
    switch (priority) {
    case TaskPriority::high: return QColor::fromRgbF(1.0f, 0.23f, 0.19f);
    case TaskPriority::medium: return QColor::fromRgbF(1.0f, 0.58f, 0.0f);
    case TaskPriority::low: return QColor::fromRgbF(0.2f, 0.78f, 0.35f);
    }
    return QColor::fromRgbF(1.0f, 0.58f, 0.0f);
}

TaskStore::TaskStore(UserDefaults& defaults, QObject* parent) : QObject(parent), defaults_(defaults) {}

void TaskStore::open()
{
    if (open_)
        return;
    // Set before load(), which emits itemsChanged: a slot that calls open() again then returns at
    // once instead of loading a second time.
    open_ = true;
    load();
}

int TaskStore::completedCount() const
{
    return int(std::count_if(items_.begin(), items_.end(), [](const TaskItem& t) { return t.isCompleted; }));
}

double TaskStore::completionRatio() const
{
    // Without this an empty list would give 0.0 / 0.0, which is not a number. The three seeds, one
    // of them done, give 1 / 3, about 0.33.
    if (items_.isEmpty())
        return 0;
    return double(completedCount()) / double(items_.size());
}

void TaskStore::addTask(const QString& title, TaskPriority priority)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return;
    QList<TaskItem> list = items_;
    list.append(TaskItem{QUuid::createUuid(), trimmed, false, priority});
    assign(std::move(list));
}

void TaskStore::toggleTask(const QUuid& id)
{
    QList<TaskItem> list = items_;
    for (TaskItem& task : list) {
        if (task.id == id) {
            task.isCompleted = !task.isCompleted;
            // The loop has to end after this call, because the list it walks has been moved away.
            assign(std::move(list));
            return;
        }
    }
}

void TaskStore::deleteTask(const QUuid& id)
{
    QList<TaskItem> list = items_;
    list.removeIf([&](const TaskItem& t) { return t.id == id; });
    assign(std::move(list));
}

QList<TaskItem> TaskStore::seeds()
{
    return {TaskItem{QUuid::createUuid(), QStringLiteral("Willkommen bei Ridgelark!"), false, TaskPriority::high},
            TaskItem{QUuid::createUuid(), QStringLiteral("Wische nach links zum Löschen"), false, TaskPriority::medium},
            TaskItem{QUuid::createUuid(), QStringLiteral("Task-Widget ausprobieren"), true, TaskPriority::low}};
}

QByteArray TaskStore::encode(const QList<TaskItem>& items)
{
    QJsonArray array;
    // The priority is stored as text, so reordering the enumerators does not change the meaning of
    // saved lists.
    for (const TaskItem& t : items)
        array.append(QJsonObject{{QStringLiteral("id"), PersistedList::uuidText(t.id)},
                                 {QStringLiteral("title"), t.title},
                                 {QStringLiteral("isCompleted"), t.isCompleted},
                                 {QStringLiteral("priority"), TaskPriorities::rawText(t.priority)}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<TaskItem>> TaskStore::decode(const QByteArray& bytes)
{
    return PersistedList::decodeArray<TaskItem>(bytes, [](const QJsonObject& o) -> std::optional<TaskItem> {
        const auto id = PersistedList::uuid(o.value(QStringLiteral("id")));
        const QJsonValue title = o.value(QStringLiteral("title"));
        const QJsonValue done = o.value(QStringLiteral("isCompleted"));
        const QJsonValue priorityText = o.value(QStringLiteral("priority"));
        const auto priority =
            priorityText.isString() ? TaskPriorities::fromRawText(priorityText.toString()) : std::nullopt;
        // The types are tested first because toString() and toBool() turn a wrong type into "" or
        // false without complaint. A priority of "high" is refused too, since only "High" matches.
        if (!id || !title.isString() || !done.isBool() || !priority)
            return std::nullopt;
        return TaskItem{*id, title.toString(), done.toBool(), *priority};
    });
}

void TaskStore::assign(QList<TaskItem> items)
{
    // The list is replaced before the signal so that slots read the new state. If a slot edits the
    // list again, the inner call saves first and the outer save() then writes items_ as it stands
    // by then, so the newer list is not overwritten.
    items_ = std::move(items);
    emit itemsChanged();
    save();
}

void TaskStore::save()
{
    // Persisting has to be switched off before open() to keep the defaults untouched, since load()
    // also ends in assign() and so in a save.
    if (persisting_)
        defaults_.setData(kKeyText, encode(items_));
}

void TaskStore::load()
{
    // The test is on the optional, not on the size, so a list that decodes as empty is kept and
    // not seeded again. Going through assign() also writes the seeds at once, which keeps their
    // random ids the same at the next start.
    if (auto list = PersistedList::load<QList<TaskItem>>(defaults_, kKeyText, persisting_, decode)) {
        assign(std::move(*list));
        return;
    }
    assign(seeds());
}
