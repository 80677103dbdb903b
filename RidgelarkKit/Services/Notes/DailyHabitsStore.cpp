/*
 * Keeps a list of habits with check marks that last for one day, and writes it to the defaults as
 * JSON. Edits change a copy of the list and hand it to assign(), which replaces the list, signals
 * and then saves. open() has to come before any edit: the whole list in memory is written each
 * time, and until then it is empty, so an earlier edit would overwrite the stored habits.
 * resetIfNeeded() compares the stored day with the clock's day and clears the marks when they
 * differ.
 */
#include "Services/Notes/DailyHabitsStore.h"

#include "Platform/Files/UserDefaults.h"
#include "Services/Core/PersistedList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <utility>

namespace {
const QString kKeyText = QString::fromLatin1(DailyHabitsStore::kKey);
const QString kDateKeyText = QString::fromLatin1(DailyHabitsStore::kDateKey);
} // namespace

DailyHabitsStore::DailyHabitsStore(UserDefaults& defaults, Clock clock, QObject* parent)
    : QObject(parent), defaults_(defaults), clock_(std::move(clock))
{
}

void DailyHabitsStore::open()
{
    if (open_)
        return;
    // Set before loading, because load() emits habitsChanged and a listener that calls open()
    // again must not start a second load.
    open_ = true;
    load();
    resetIfNeeded();
}

double DailyHabitsStore::completion() const
{
    if (habits_.isEmpty())
        return 0;
    // Both counts become doubles before the division: 2 of 3 gives about 0.67, where integers
    // would give 0.
    return double(doneCount()) / double(habits_.size());
}

int DailyHabitsStore::doneCount() const
{
    return int(std::count_if(habits_.begin(), habits_.end(), [](const DailyHabit& h) { return h.done; }));
}

void DailyHabitsStore::toggle(const QUuid& id)
{
    // Has to precede the copy below, or yesterday's marks would be written back with it. A habit
    // checked yesterday is cleared first, so this call checks it for today. An unknown id changes
    // nothing further.
    resetIfNeeded();
    QList<DailyHabit> list = habits_;
    for (DailyHabit& habit : list) {
        if (habit.id == id) {
            habit.done = !habit.done;
            assign(std::move(list));
            return;
        }
    }
}

void DailyHabitsStore::add(const QString& title)
{
    const QString trimmed = title.trimmed();
    if (trimmed.isEmpty())
        return;
    QList<DailyHabit> list = habits_;
    list.append(DailyHabit{QUuid::createUuid(), trimmed, false});
    assign(std::move(list));
}

void DailyHabitsStore::remove(const QUuid& id)
{
    QList<DailyHabit> list = habits_;
    list.removeIf([&](const DailyHabit& h) { return h.id == id; });
    assign(std::move(list));
}

QString DailyHabitsStore::dayKey(const QDateTime& date)
{
    return date.date().toString(QStringLiteral("yyyy-MM-dd"));
}

QList<DailyHabit> DailyHabitsStore::seeds()
{
    return {DailyHabit{QUuid::createUuid(), QStringLiteral("Plan day"), false},
            DailyHabit{QUuid::createUuid(), QStringLiteral("Deep work"), false},
            DailyHabit{QUuid::createUuid(), QStringLiteral("Move"), false}};
}

QByteArray DailyHabitsStore::encode(const QList<DailyHabit>& habits)
{
    QJsonArray array;
    for (const DailyHabit& h : habits)
        array.append(QJsonObject{{QStringLiteral("id"), PersistedList::uuidText(h.id)},
                                 {QStringLiteral("title"), h.title},
                                 {QStringLiteral("done"), h.done}});
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<DailyHabit>> DailyHabitsStore::decode(const QByteArray& bytes)
{
    return PersistedList::decodeArray<DailyHabit>(bytes, [](const QJsonObject& o) -> std::optional<DailyHabit> {
        const auto id = PersistedList::uuid(o.value(QStringLiteral("id")));
        const QJsonValue title = o.value(QStringLiteral("title"));
        const QJsonValue done = o.value(QStringLiteral("done"));
        // The JSON types must match exactly: a "done" stored as the number 1 is not a boolean and
        // fails the entry.
        if (!id || !title.isString() || !done.isBool())
            return std::nullopt;
        return DailyHabit{*id, title.toString(), done.toBool()};
    });
}

void DailyHabitsStore::assign(QList<DailyHabit> habits)
{
    habits_ = std::move(habits);
    emit habitsChanged();
    save();
}

void DailyHabitsStore::save()
{
    if (persisting_)
        defaults_.setData(kKeyText, encode(habits_));
}

void DailyHabitsStore::load()
{
    if (auto list = PersistedList::load<QList<DailyHabit>>(defaults_, kKeyText, persisting_, decode)) {
        assign(std::move(*list));
        return;
    }
    assign(seeds());
    // The seeds carry no marks, so today is recorded as already reset and the check that follows
    // in open() returns early.
    if (persisting_)
        defaults_.setString(kDateKeyText, dayKey(now()));
}

void DailyHabitsStore::resetIfNeeded()
{
    const QString today = dayKey(now());
    const QVariant stored = defaults_.object(kDateKeyText);
    // Days are compared for equality, not order, so a clock moved back to an earlier day clears
    // the marks too. A missing date, or one that is not a string, counts as another day.
    if (stored.typeId() == QMetaType::QString && stored.toString() == today)
        return;
    bool changed = false;
    // exchange() clears each mark and returns its old value; marks of true, false leave changed
    // true. The |= does not stop at the first hit, so the whole list is cleared.
    for (DailyHabit& h : habits_)
        changed |= std::exchange(h.done, false);
    if (changed)
        emit habitsChanged();
    // The new day is stored even when no mark was set, so later calls on the same day return at
    // the comparison above.
    if (persisting_) {
        defaults_.setString(kDateKeyText, today);
        save();
    }
}

QDateTime DailyHabitsStore::now() const
{
    return clock_();
}
