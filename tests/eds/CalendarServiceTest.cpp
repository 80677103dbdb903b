// The calendar source against a real calendar data server on a private session bus, with the
// data that lib.sh writes (run through run_calendar_service_tests.sh).
#include "Platform/Calendar/CalendarSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Runs the calendar source against the live service and checks what it reports for today and
// tomorrow, then what completing a to-do changes. The fixture turns each asynchronous fetch into a
// blocking call: it passes a callback that fills local variables, then runs the event loop until
// the answer is in or 20 seconds pass. One source is shared by the tests of the process, and a
// completion is stored in the service's data, so it outlasts the test that made it.
struct Service : ::testing::Test {
    static std::shared_ptr<CalendarSource> source()
    {
        // Created on first use, by which time main has built the application object; later calls
        // return the same source.
        static std::shared_ptr<CalendarSource> s = CalendarSource::system();
        return s;
    }
    QObject context;

    std::optional<QList<CalendarOccurrence>> today()
    {
        // The span runs from local midnight to the next local midnight. Adding a calendar day
        // instead of 24 hours keeps it right when the clocks change.
        const QDate day = QDate::currentDate();
        return events(day.startOfDay(), day.addDays(1).startOfDay());
    }
    std::optional<QList<CalendarOccurrence>> events(const QDateTime& start, const QDateTime& end)
    {
        bool answered = false;
        std::optional<QList<CalendarOccurrence>> out;
        source()->fetchEvents(start, end, &context, [&](auto found) {
            out = std::move(found);
            answered = true;
        });
        EXPECT_FALSE(answered); // never inside the call
        // Waiting has to process events, since a plain sleep would keep this thread's event loop
        // from delivering anything. After a time-out the result is still nullopt, so the caller's
        // has_value() check fails too.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
        return out;
    }
    std::optional<QList<CalendarTask>> tasks()
    {
        bool answered = false;
        std::optional<QList<CalendarTask>> out;
        source()->fetchOpenTasks(&context, [&](auto found) {
            out = std::move(found);
            answered = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
        return out;
    }
    CompletionResult complete(const QString& id)
    {
        bool answered = false;
        CompletionResult out;
        source()->completeTask(id, QDateTime::currentDateTimeUtc(), &context, [&](CompletionResult r) {
            out = r;
            answered = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 20000));
        return out;
    }
};

} // namespace

TEST_F(Service, TodaysOccurrencesComeWithRecurrencesExpanded)
{
    const auto found = today();
    ASSERT_TRUE(found.has_value());
    QStringList seen;
    for (const CalendarOccurrence& o : *found)
        seen << QStringLiteral("%1 %2 %3").arg(o.title, o.isAllDay ? QStringLiteral("all-day")
                                                                   : o.start.toLocalTime().toString("HH:mm"),
                                               o.id);
    // Sorting makes the comparison independent of the order in which the service returns the
    // events.
    seen.sort();
    // The moved occurrence replaces the daily one; the floating 23:30 is today's in local time.
    EXPECT_EQ(seen, (QStringList{"Holiday all-day holiday@test", "Late call 23:30 late@test",
                                 "Stand-up 11:00 standup@test"}));
    for (const CalendarOccurrence& o : *found)
        if (o.isAllDay) {
            EXPECT_EQ(o.start, QDate::currentDate().startOfDay());
        }

    // Tomorrow: the daily event is left out on its excluded day; the dentist at 10:00 UTC.
    const QDate next = QDate::currentDate().addDays(1);
    const auto tomorrow = events(next.startOfDay(), next.addDays(1).startOfDay());
    ASSERT_TRUE(tomorrow.has_value());
    // A size of exactly one also proves that the stand-up is absent on its excluded day.
    ASSERT_EQ(tomorrow->size(), 1);
    EXPECT_EQ(tomorrow->at(0).title, "Dentist");
    EXPECT_EQ(tomorrow->at(0).start, QDateTime(next, QTime(10, 0), QTimeZone::utc()));
}

TEST_F(Service, OpenToDosComeBackAndCompletingOneIsStored)
{
    const auto open = tasks();
    ASSERT_TRUE(open.has_value());
    ASSERT_EQ(open->size(), 2);
    const QDate today = QDate::currentDate();
    // The two to-dos may come in either order, so each is recognised by its id.
    for (const CalendarTask& t : *open) {
        ASSERT_TRUE(t.due.has_value()) << t.id.toStdString();
        EXPECT_EQ(t.due->date, today);
        if (t.id == "milk@test") {
            EXPECT_EQ(t.title, "Buy milk");
            EXPECT_FALSE(t.due->time.has_value());
        } else {
            EXPECT_EQ(t.id, "callback@test");
            EXPECT_EQ(t.due->time, QTime(14, 0));
            EXPECT_EQ(t.due->zone, QTimeZone::utc());
        }
    }

    const CompletionResult saved = complete("callback@test");
    EXPECT_EQ(saved.outcome, CompletionOutcome::saved) << saved.error.toStdString();
    // Fetched anew from the service: a completed to-do must no longer count as open, which leaves
    // only the milk.
    const auto after = tasks();
    ASSERT_TRUE(after.has_value());
    ASSERT_EQ(after->size(), 1);
    EXPECT_EQ(after->at(0).id, "milk@test");
    EXPECT_EQ(complete("nobody@test").outcome, CompletionOutcome::vanished);

    // The task list on disk holds the completion (the service writes it out shortly after).
    const QString path = qEnvironmentVariable("RIDGELARK_TEST_TASKS_FILE");
    // Polled until true, so it reopens the file each time and treats a missing file or entry as
    // not yet stored.
    const auto stored = [&] {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray text = f.readAll();
        const qsizetype at = text.indexOf("UID:callback@test");
        if (at < 0)
            return false;
        // Searching back and forward from the UID cuts out this one to-do, so properties of the
        // other cannot satisfy the check.
        const qsizetype begin = text.lastIndexOf("BEGIN:VTODO", at);
        const QByteArray todo = text.mid(begin, text.indexOf("END:VTODO", at) - begin);
        return todo.contains("STATUS:COMPLETED") && todo.contains("PERCENT-COMPLETE:100")
               && todo.contains("\nCOMPLETED:");
    };
    EXPECT_TRUE(QTest::qWaitFor(stored, 10000)) << path.toStdString();
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
