#include "Platform/Core/Log.h"
#include "Platform/Files/UserDefaults.h"
#include "Services/Calendar/CalendarEventsStore.h"
#include "Services/Calendar/RemindersStore.h"
#include "support/FakeCalendarSource.h"
#include "support/ManualWallClock.h"
#include "support/TestEnvironment.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min));
}

CalendarOccurrence occurrence(const char* id, const char* title, const QDateTime& start, bool allDay = false)
{
    return CalendarOccurrence{QString::fromUtf8(id), QString::fromUtf8(title), start, allDay};
}

CalendarTask task(const char* id, const char* title, std::optional<CalendarDue> due = std::nullopt)
{
    return CalendarTask{QString::fromUtf8(id), QString::fromUtf8(title), due};
}

QStringList ids(const QList<ReminderItem>& items)
{
    QStringList out;
    for (const auto& i : items)
        out << i.id;
    return out;
}

QStringList titles(const QList<CalendarEventItem>& items)
{
    QStringList out;
    for (const auto& i : items)
        out << i.title;
    return out;
}

} // namespace

TEST(CalendarEventsStore, TodaysRangeRunsFromTheFirstMomentOfTheDayToTheNext)
{
    const struct {
        const char* zone;
        QDate day;
        QTime firstMoment;
        qint64 hours;
    } rows[] = {
        {"Europe/Berlin", QDate(2026, 6, 10), QTime(0, 0), 24},
        {"Europe/Berlin", QDate(2026, 3, 29), QTime(0, 0), 23},      // clocks go forward
        {"Europe/Berlin", QDate(2026, 10, 25), QTime(0, 0), 25},     // clocks go back
        {"America/Santiago", QDate(2026, 9, 6), QTime(1, 0), 23},    // midnight does not exist
    };
    for (const auto& r : rows) {
        const QTimeZone zone(r.zone);
        const auto [start, end] = CalendarEventsStore::dayRange(QDateTime(r.day, QTime(15, 0), zone), zone);
        EXPECT_EQ(start.date(), r.day) << r.zone << " " << r.day.toString().toStdString();
        EXPECT_EQ(start.time(), r.firstMoment) << r.zone;
        EXPECT_EQ(start.secsTo(end), r.hours * 3600) << r.zone << " " << r.day.toString().toStdString();
    }
}

TEST(CalendarEventsStore, ItemsAreSortedStablyCutAtEightAndFilledIn)
{
    QList<CalendarOccurrence> found;
    // Twelve events, given latest first, two at the same minute, one begun yesterday.
    for (int h = 20; h >= 10; --h)
        found << occurrence(qPrintable(QStringLiteral("e%1").arg(h)), qPrintable(QStringLiteral("at %1").arg(h)),
                            at(2026, 12, 14, h));
    found << occurrence("same", "second at 12", at(2026, 12, 14, 12));
    found << occurrence("", "", at(2026, 12, 13, 22));
    const auto items = CalendarEventsStore::items(found);
    ASSERT_EQ(items.size(), 8);
    EXPECT_EQ(titles(items), (QStringList{"(No title)", "at 10", "at 11", "at 12", "second at 12", "at 13", "at 14",
                                          "at 15"}));
    static const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    EXPECT_TRUE(uuid.match(items[0].id).hasMatch()) << items[0].id.toStdString();
    // A fresh identifier at every load.
    EXPECT_NE(CalendarEventsStore::items(found)[0].id, items[0].id);
    EXPECT_TRUE(CalendarEventsStore::items({}).isEmpty());
}

// The consent flow, with a store that can and cannot be reached.
TEST(CalendarEventsStore, AccessIsTheUsersConsentAndNeedsAReachableService)
{
    ScopedDefaults defaults;
    ManualWallClock clock(at(2026, 12, 14, 10));
    auto source = std::make_shared<FakeCalendarSource>();
    source->events = {occurrence("a", "Stand-up", at(2026, 12, 14, 9, 30))};
    CalendarEventsStore store(defaults, source, clock);
    QSignalSpy authorized(&store, &CalendarEventsStore::authorizedChanged);

    store.refresh(); // not determined: published false, nothing read
    EXPECT_FALSE(store.authorized());
    EXPECT_EQ(authorized.count(), 1);
    EXPECT_EQ(source->pendingCount(), 0);

    source->reachable = false;
    store.requestAccess(); // the tap: consent kept, the store probed
    EXPECT_TRUE(defaults.defaults().boolForKey(CalendarEventsStore::kAccessKey));
    ASSERT_EQ(source->pendingCount(), 1);
    source->answerAll();
    EXPECT_FALSE(store.authorized()); // no calendar service: the prompt stays
    store.refresh();                  // and does not probe by itself
    EXPECT_FALSE(store.authorized());
    EXPECT_EQ(source->pendingCount(), 0);

    source->reachable = true;
    store.requestAccess(); // a tap probes again
    source->answerAll();
    EXPECT_TRUE(store.authorized());
    ASSERT_EQ(store.events().size(), 1);
    EXPECT_EQ(store.events()[0].title, "Stand-up");
    const auto [start, end] = CalendarEventsStore::dayRange(clock.now(), clock.timeZone());
    EXPECT_EQ(source->eventRanges.back(), std::make_pair(start, end));

    // A later start with the consent kept reads at once; losing the service keeps the last list.
    CalendarEventsStore later(defaults, source, clock);
    later.refresh();
    EXPECT_TRUE(later.authorized());
    source->answerAll();
    EXPECT_EQ(later.events().size(), 1);
    source->reachable = false;
    later.refresh();
    source->answerAll();
    EXPECT_FALSE(later.authorized());
    EXPECT_EQ(later.events().size(), 1);
}

TEST(CalendarEventsStore, AnOlderLoadAnsweringLastIsDropped)
{
    ScopedDefaults defaults;
    defaults.defaults().setBool(CalendarEventsStore::kAccessKey, true);
    ManualWallClock clock(at(2026, 12, 14, 10));
    auto source = std::make_shared<FakeCalendarSource>();
    CalendarEventsStore store(defaults, source, clock);
    store.refresh(); // reads the empty calendar...
    source->events = {occurrence("a", "Lunch", at(2026, 12, 14, 12))};
    store.refresh(); // ...and then the one with lunch
    source->answer(1);
    source->events.clear();
    source->answer(0);
    EXPECT_EQ(titles(store.events()), QStringList{"Lunch"});
}

TEST(RemindersStore, ItemsPutDatedOnesFirstAndMakeDueDatesInTheUsersZone)
{
    const QTimeZone berlin("Europe/Berlin");
    const QDate today(2026, 12, 14);
    const QList<CalendarTask> tasks{
        task("none-1", ""),
        task("tomorrow", "Post", CalendarDue{today.addDays(1), std::nullopt, {}}),
        task("none-2", "Call"),
        task("utc", "Meeting", CalendarDue{today, QTime(7, 30), QTimeZone::utc()}),
        task("floating", "Walk", CalendarDue{today, QTime(9, 0), {}}),
        task("bad", "Broken", CalendarDue{QDate(), QTime(9, 0), {}}),
    };
    const auto items = RemindersStore::items(tasks, berlin);
    EXPECT_EQ(ids(items), (QStringList{"utc", "floating", "tomorrow", "none-1", "none-2", "bad"}));
    const struct {
        const char* id;
        std::optional<QDateTime> due;
        bool hasTime;
    } rows[] = {
        {"floating", QDateTime(today, QTime(9, 0), berlin), true},
        {"utc", QDateTime(today, QTime(8, 30), berlin), true}, // 07:30 UTC is 08:30 in Berlin
        {"tomorrow", QDateTime(today.addDays(1), QTime(0, 0), berlin), false},
        {"none-1", std::nullopt, false},
        {"bad", std::nullopt, true},
    };
    for (const auto& r : rows) {
        const auto it = std::find_if(items.begin(), items.end(), [&](const ReminderItem& i) { return i.id == r.id; });
        ASSERT_NE(it, items.end()) << r.id;
        EXPECT_EQ(it->due, r.due) << r.id;
        EXPECT_EQ(it->hasTime, r.hasTime) << r.id;
    }
    EXPECT_EQ(items[3].title, "(Untitled)");

    QList<CalendarTask> many;
    for (int i = 0; i < 9; ++i)
        many << task(qPrintable(QString::number(i)), "t");
    EXPECT_EQ(RemindersStore::items(many, berlin).size(), 8);
    EXPECT_EQ(RemindersStore::items(many.mid(0, 8), berlin).size(), 8);
}

struct RemindersFlow : ::testing::Test {
    ScopedDefaults defaults;
    ManualWallClock clock{at(2026, 12, 14, 10)};
    std::shared_ptr<FakeCalendarSource> source = std::make_shared<FakeCalendarSource>();
    RemindersStore store{defaults, source, clock};

    RemindersFlow()
    {
        source->tasks = {task("a", "Milk"), task("b", "Bread"), task("c", "Eggs")};
        store.requestAccess();
        source->answerAll();
    }
};

TEST_F(RemindersFlow, ARowLeavesOnlyOnceItsTickIsSaved)
{
    ASSERT_EQ(ids(store.reminders()), (QStringList{"a", "b", "c"}));
    QSignalSpy published(&store, &RemindersStore::remindersChanged);

    store.complete("b");
    store.complete("b"); // a second tap while saving does nothing
    EXPECT_EQ(source->completed, QStringList{"b"});
    EXPECT_EQ(ids(store.reminders()), (QStringList{"a", "b", "c"}));
    source->answerAll();
    EXPECT_EQ(ids(store.reminders()), (QStringList{"a", "c"}));
    EXPECT_EQ(published.count(), 1);

    // A failed save keeps the row and says why.
    LogCapture log;
    source->completion = {CompletionOutcome::failed, "permission denied"};
    store.complete("a");
    source->answerAll();
    EXPECT_EQ(ids(store.reminders()), (QStringList{"a", "c"}));
    EXPECT_TRUE(log.contains("Reminder a could not be completed: permission denied", "Reminders"));

    // Gone from the store already: the row leaves; no such row: published unchanged.
    source->completion = {CompletionOutcome::vanished, {}};
    store.complete("c");
    store.complete("zzz");
    source->answerAll();
    EXPECT_EQ(ids(store.reminders()), QStringList{"a"});
    EXPECT_EQ(published.count(), 3);
}

TEST_F(RemindersFlow, ALoadStartedBeforeTheTickCannotBringTheRowBack)
{
    const QList<CalendarTask> before = source->tasks;
    store.refresh(); // reads the list while "a" is still open
    store.complete("a");
    source->answer(1); // the save comes back first
    EXPECT_EQ(ids(store.reminders()), (QStringList{"b", "c"}));
    source->tasks = before; // what the load read
    source->answer(0);
    EXPECT_EQ(ids(store.reminders()), (QStringList{"b", "c"}));

    // A row still saving stays through a load; when its save fails it is still there.
    source->completion = {CompletionOutcome::failed, "offline"};
    store.complete("b");
    store.refresh();
    source->answer(1); // the load
    EXPECT_EQ(ids(store.reminders()), (QStringList{"a", "b", "c"})); // "a" is open again in the store
    source->answer(0);
    EXPECT_EQ(ids(store.reminders()), (QStringList{"a", "b", "c"}));
}

TEST_F(RemindersFlow, NoServiceReadsAsNotAuthorizedAndKeepsTheList)
{
    source->reachable = false;
    store.refresh();
    EXPECT_TRUE(store.authorized());
    source->answerAll();
    EXPECT_FALSE(store.authorized());
    EXPECT_EQ(store.reminders().size(), 3);
    store.refresh();
    EXPECT_EQ(source->pendingCount(), 0);
    EXPECT_TRUE(defaults.defaults().boolForKey(RemindersStore::kAccessKey));
}
