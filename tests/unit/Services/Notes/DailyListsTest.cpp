/*
 * Checks how the habit list and the task list start from saved values, how they change, and what
 * they write back. The tests put raw values into a UserDefaults, open a store on it, and compare
 * the store's list with the saved bytes decoded again, so memory and storage are checked against
 * each other. Habit marks also depend on the day, which comes from a clock the tests move by hand.
 * A list that can't be decoded is replaced by the built-in entries, and its old value is kept
 * under the same key with ".unreadable" added.
 */
#include "Platform/Files/UserDefaults.h"
#include "Services/Notes/DailyHabitsStore.h"
#include "Services/Core/PersistedList.h"
#include "Services/Notes/TaskStore.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

QDateTime at(int y, int m, int d, int h, int min)
{
    // No zone is given, so this is local time, and its calendar day is the one written here
    // wherever the tests run.
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

// Folds a list into strings such as "Read+" for a done habit and "Read-" for an open one, so a
// single comparison covers titles, marks and order.
QStringList titles(const QList<DailyHabit>& habits)
{
    QStringList out;
    for (const auto& h : habits)
        out << h.title + (h.done ? "+" : "-");
    return out;
}

// Adds the raw priority text after the mark: a done task "Milch" of low priority becomes
// "Milch+Low".
QStringList titles(const QList<TaskItem>& items)
{
    QStringList out;
    for (const auto& t : items)
        out << t.title + (t.isCompleted ? "+" : "-") + TaskPriorities::rawText(t.priority);
    return out;
}

// Held as a QByteArray so that ".unreadable" can be appended with a plain +.
const QByteArray kHabitsKey = DailyHabitsStore::kKey;

// The defaults belong to the fixture and not to the store, so opening a second store on them acts
// like a restart. The store is declared last and therefore destroyed first, while the defaults and
// the clock it refers to still exist.
struct HabitsFixture : ::testing::Test {
    UserDefaults defaults{QString()};
    // The store reads this through a lambda, so assigning a new value moves the day for a store
    // that is already open.
    QDateTime clock = at(2026, 3, 9, 10, 0);
    std::unique_ptr<DailyHabitsStore> store;

    DailyHabitsStore& open()
    {
        // The assignment destroys the store of an earlier call, so a reference returned by that
        // call must not be used any more.
        store = std::make_unique<DailyHabitsStore>(defaults, [this] { return clock; });
        store->open();
        return *store;
    }
    QByteArray storedHabit(const char* title, bool done)
    {
        // The title goes into the JSON without escaping, so it must not contain a quote or a
        // backslash. Each call makes a new id.
        return QByteArray("{\"id\":\"") + PersistedList::uuidText(QUuid::createUuid()).toLatin1() + "\",\"title\":\"" +
               title + "\",\"done\":" + (done ? "true" : "false") + "}";
    }
};

} // namespace

TEST_F(HabitsFixture, FirstStartSeedsAndStoresTodaysKey)
{
    auto& s = open();
    EXPECT_EQ(titles(s.habits()), QStringList({"Plan day-", "Deep work-", "Move-"}));
    EXPECT_EQ(defaults.stringForKey(DailyHabitsStore::kDateKey), "2026-03-09");
    const auto stored = DailyHabitsStore::decode(defaults.dataForKey(kHabitsKey));
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, s.habits());
    // The text must equal its own upper-case form, so ids are written without lower-case hex
    // digits. The next check looks for that same spelling in the saved bytes.
    EXPECT_EQ(PersistedList::uuidText(s.habits()[0].id), PersistedList::uuidText(s.habits()[0].id).toUpper());
    EXPECT_TRUE(defaults.dataForKey(kHabitsKey).contains(PersistedList::uuidText(s.habits()[0].id).toLatin1()));
}

// A readable list is taken over, and its marks survive only if the saved day is exactly the
// clock's day, 2026-03-09. A day before, a day after and no day at all clear them alike.
TEST_F(HabitsFixture, StoredValuesDecideTheStartingList)
{
    struct Case {
        const char* name;
        QVariant stored;
        QVariant dateKey;
        QStringList expected;
        bool keptAside;
    };
    const QByteArray a = storedHabit("Read", true);
    // One bad element spoils the whole list: in the "missing done" row the intact habit "Read" is
    // not rescued, and the built-in three appear instead. An empty array counts as a readable list
    // and is not filled up.
    const Case cases[] = {
        {"empty array stays empty", QByteArray("[]"), QString("2026-03-09"), {}, false},
        {"marks kept on the same day", "[" + a + "]", QString("2026-03-09"), {"Read+"}, false},
        {"marks cleared without a date", "[" + a + "]", QVariant(), {"Read-"}, false},
        {"marks cleared on a later day", "[" + a + "]", QString("2026-03-08"), {"Read-"}, false},
        {"marks cleared on an earlier day", "[" + a + "]", QString("2026-03-10"), {"Read-"}, false},
        {"missing done", "[" + a + ",{\"id\":\"" + PersistedList::uuidText(QUuid::createUuid()).toLatin1() +
                             "\",\"title\":\"x\"}]",
         QString("2026-03-09"), {"Plan day-", "Deep work-", "Move-"}, true},
        {"bad uuid", QByteArray("[{\"id\":\"nope\",\"title\":\"x\",\"done\":false}]"), QString("2026-03-09"),
         {"Plan day-", "Deep work-", "Move-"}, true},
        {"not json", QByteArray("[{"), QString("2026-03-09"), {"Plan day-", "Deep work-", "Move-"}, true},
        {"a string, not data", QString("[]"), QString("2026-03-09"), {"Plan day-", "Deep work-", "Move-"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share the fixture's defaults. A copy kept aside by one row would otherwise
        // still be there for the next and break its check for the ".unreadable" key.
        defaults.removeObject(kHabitsKey);
        defaults.removeObject(kHabitsKey + ".unreadable");
        defaults.removeObject(DailyHabitsStore::kDateKey);
        defaults.setObject(kHabitsKey, c.stored);
        if (c.dateKey.isValid())
            defaults.setObject(DailyHabitsStore::kDateKey, c.dateKey);
        auto& s = open();
        EXPECT_EQ(titles(s.habits()), c.expected);
        EXPECT_EQ(defaults.stringForKey(DailyHabitsStore::kDateKey), "2026-03-09");
        EXPECT_EQ(defaults.contains(kHabitsKey + ".unreadable"), c.keptAside);
        if (c.keptAside) {
            // Compared as a variant, because one row stores a string where bytes are expected and
            // that value has to be kept too.
            EXPECT_EQ(defaults.object(kHabitsKey + ".unreadable"), c.stored);
        }
        // By now the key holds the list in use, so cleared marks and built-in entries are already
        // written back by opening.
        EXPECT_EQ(DailyHabitsStore::decode(defaults.dataForKey(kHabitsKey)), s.habits());
    }
}

TEST_F(HabitsFixture, AddToggleRemoveAndCompletion)
{
    auto& s = open();
    int changed = 0;
    // Connected after open(), so signals sent while opening are not counted.
    QObject::connect(store.get(), &DailyHabitsStore::habitsChanged, [&] { ++changed; });
    const QByteArray before = defaults.dataForKey(kHabitsKey);
    for (const QString blank : {"", "   ", "\n", " \t "}) {
        s.add(blank);
        EXPECT_EQ(changed, 0);
    }
    // Equal bytes show that the blank titles left the saved list alone as well.
    EXPECT_EQ(defaults.dataForKey(kHabitsKey), before);
    s.add("  Read  ");
    ASSERT_EQ(s.habits().size(), 4);
    EXPECT_EQ(s.habits().back().title, "Read");
    EXPECT_DOUBLE_EQ(s.completion(), 0);
    s.toggle(s.habits()[0].id);
    s.toggle(s.habits()[3].id);
    // Two of four habits are done, 2 / 4 = 0.5; unchecking one of them below gives 1 / 4 = 0.25.
    EXPECT_DOUBLE_EQ(s.completion(), 0.5);
    s.toggle(s.habits()[3].id);
    EXPECT_DOUBLE_EQ(s.completion(), 0.25);
    s.toggle(QUuid::createUuid());
    EXPECT_EQ(titles(s.habits()), QStringList({"Plan day+", "Deep work-", "Move-", "Read-"}));

    // With the key gone, the list can only be found again if remove() writes it, even when no id
    // matches.
    defaults.removeObject(kHabitsKey);
    s.remove(QUuid::createUuid()); // unknown id: unchanged but written
    EXPECT_EQ(DailyHabitsStore::decode(defaults.dataForKey(kHabitsKey)), s.habits());
    s.remove(s.habits()[1].id);
    EXPECT_EQ(titles(s.habits()), QStringList({"Plan day+", "Move-", "Read-"}));
    EXPECT_EQ(DailyHabitsStore::decode(defaults.dataForKey(kHabitsKey)), s.habits());
    while (!s.habits().isEmpty())
        s.remove(s.habits()[0].id);
    // An empty list must give 0 and not the result of dividing zero by zero.
    EXPECT_DOUBLE_EQ(s.completion(), 0);
}

TEST_F(HabitsFixture, MarksOfYesterdayClearOnTheFirstToggleAfterMidnight)
{
    auto& s = open();
    s.toggle(s.habits()[0].id);
    s.toggle(s.habits()[1].id);
    clock = at(2026, 3, 9, 23, 59);
    s.add("Late"); // no day check outside toggles
    EXPECT_EQ(s.doneCount(), 2);
    clock = at(2026, 3, 10, 0, 1);
    EXPECT_EQ(s.doneCount(), 2); // still shown until the next toggle
    s.toggle(s.habits()[1].id);  // clears all, then checks this one
    // "Deep work" was checked yesterday too. It ends up checked only because the clearing comes
    // before the toggle; in the other order nothing would be checked.
    EXPECT_EQ(titles(s.habits()), QStringList({"Plan day-", "Deep work+", "Move-", "Late-"}));
    EXPECT_EQ(defaults.stringForKey(DailyHabitsStore::kDateKey), "2026-03-10");
    clock = at(2026, 3, 11, 8, 0);
    s.toggle(QUuid::createUuid()); // unknown id still clears a stale day
    // One mark was left from the 10th, so a count of 0 shows that the clearing does not depend on
    // finding the id.
    EXPECT_EQ(s.doneCount(), 0);
}

TEST_F(HabitsFixture, WithoutPersistingNothingIsWritten)
{
    defaults.setData(kHabitsKey, "[{broken");
    store = std::make_unique<DailyHabitsStore>(defaults, [this] { return clock; });
    // Has to come before open(), since opening already writes the day key, the replacement list
    // and the copy kept aside.
    store->setPersisting(false);
    store->open();
    store->add("x");
    // Three built-in habits and the added one: the list works in memory although the saved bytes
    // stay broken.
    EXPECT_EQ(store->habits().size(), 4);
    EXPECT_EQ(defaults.dataForKey(kHabitsKey), "[{broken");
    EXPECT_FALSE(defaults.contains(DailyHabitsStore::kDateKey));
    EXPECT_FALSE(defaults.contains(kHabitsKey + ".unreadable"));
}

TEST(TaskStoreTest, StoredValuesDecideTheStartingList)
{
    const QStringList seeds{"Willkommen bei Ridgelark!-High", "Wische nach links zum Löschen-Medium",
                            "Task-Widget ausprobieren+Low"};
    const QByteArray id = PersistedList::uuidText(QUuid::createUuid()).toLatin1();
    // The done member brings its own leading comma, so passing "" leaves it out and the JSON stays
    // well formed.
    const auto task = [&](const char* priority, const char* doneMember = ",\"isCompleted\":true") {
        return "[{\"id\":\"" + id + "\",\"title\":\"Milch\"" + doneMember + ",\"priority\":\"" + priority + "\"}]";
    };
    struct Case {
        const char* name;
        QVariant stored;
        QStringList expected;
        bool keptAside;
    };
    // Priorities are matched with their exact case, so "high" makes the list unreadable while
    // "Low" is accepted. An absent key also gives the built-in tasks, but then there is nothing to
    // keep aside.
    const Case cases[] = {
        {"absent", QVariant(), seeds, false},
        {"empty array", QByteArray("[]"), {}, false},
        {"readable", task("Low"), {"Milch+Low"}, false},
        {"lower-case priority", task("high"), seeds, true},
        {"unknown priority", task("Urgent"), seeds, true},
        {"missing isCompleted", task("High", ""), seeds, true},
        {"a string, not data", QString("[]"), seeds, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own defaults, so no keys have to be cleared between rows.
        UserDefaults defaults{QString()};
        if (c.stored.isValid())
            defaults.setObject(TaskStore::kKey, c.stored);
        TaskStore store(defaults);
        store.open();
        EXPECT_EQ(titles(store.items()), c.expected);
        EXPECT_EQ(TaskStore::decode(defaults.dataForKey(TaskStore::kKey)), store.items());
        EXPECT_EQ(defaults.contains(QString(TaskStore::kKey) + ".unreadable"), c.keptAside);
    }
}

TEST(TaskStoreTest, OperationsKeepOrderAndWriteAsTheRulesSay)
{
    UserDefaults defaults{QString()};
    TaskStore store(defaults);
    store.open();
    EXPECT_EQ(store.completedCount(), 1);
    // Of the three built-in tasks only the last starts completed, hence 1 / 3.
    EXPECT_NEAR(store.completionRatio(), 1.0 / 3, 1e-12);

    // Removing the key makes a write visible: it comes back only if one of the next two calls
    // saves the list.
    defaults.removeObject(TaskStore::kKey);
    store.addTask(" \t\n ", TaskPriority::high);
    store.toggleTask(QUuid::createUuid());
    EXPECT_FALSE(defaults.contains(TaskStore::kKey)); // nothing written
    store.addTask("  Milch  ", TaskPriority::high);
    EXPECT_EQ(titles(store.items()).back(), "Milch-High");
    store.toggleTask(store.items()[0].id);
    EXPECT_EQ(titles(store.items()).front(), "Willkommen bei Ridgelark!+High");
    // The first task and the built-in completed one make 2 of 4.
    EXPECT_DOUBLE_EQ(store.completionRatio(), 0.5);
    store.toggleTask(store.items()[0].id);
    EXPECT_EQ(store.items()[0].isCompleted, false);

    defaults.removeObject(TaskStore::kKey);
    // Deleting writes the list even when no id matches, whereas toggling an unknown id above wrote
    // nothing.
    store.deleteTask(QUuid::createUuid());
    EXPECT_EQ(TaskStore::decode(defaults.dataForKey(TaskStore::kKey)), store.items());
}

// Ids read from storage are not required to be unique. Toggling stops at the first match, while
// deleting takes out every task with that id.
TEST(TaskStoreTest, DuplicateIdsToggleTheFirstAndDeleteBoth)
{
    UserDefaults defaults{QString()};
    const QByteArray id = PersistedList::uuidText(QUuid::createUuid()).toLatin1();
    const QByteArray one = "{\"id\":\"" + id + "\",\"title\":\"a\",\"isCompleted\":false,\"priority\":\"Low\"}";
    defaults.setData(TaskStore::kKey, "[" + one + "," + one + "]");
    TaskStore store(defaults);
    store.open();
    store.toggleTask(store.items()[0].id);
    EXPECT_EQ(titles(store.items()), QStringList({"a+Low", "a-Low"}));
    store.deleteTask(store.items()[0].id);
    EXPECT_TRUE(store.items().isEmpty());
    EXPECT_DOUBLE_EQ(store.completionRatio(), 0);
}

TEST(PersistedListTest, EveryUnreadableListIsKeptUnderItsOwnName)
{
    struct Case {
        const char* name;
        QString key;
        std::function<void(UserDefaults&)> open;
    };
    // Each row pairs a key with a function that opens a short-lived store on it, so both lists run
    // through the same loop.
    const Case cases[] = {
        {"habits", DailyHabitsStore::kKey,
         [](UserDefaults& d) { DailyHabitsStore(d, [] { return at(2026, 3, 9, 10, 0); }).open(); }},
        {"tasks", TaskStore::kKey, [](UserDefaults& d) { TaskStore(d).open(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UserDefaults defaults{QString()};
        // Each start finds the list broken again; no copy kept aside replaces another.
        const QByteArray broken[] = {"[{first", "[{second", "[{third"};
        for (const QByteArray& bytes : broken) {
            // Overwrites the replacement list that the previous start saved under this key.
            defaults.setData(c.key, bytes);
            c.open(defaults);
        }
        // The first copy gets the plain suffix and the numbering starts at 2 for the second.
        EXPECT_EQ(defaults.dataForKey(c.key + ".unreadable"), broken[0]);
        EXPECT_EQ(defaults.dataForKey(c.key + ".unreadable.2"), broken[1]);
        EXPECT_EQ(defaults.dataForKey(c.key + ".unreadable.3"), broken[2]);
    }
}
