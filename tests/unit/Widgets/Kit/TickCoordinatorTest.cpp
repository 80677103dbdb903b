/*
 * Exercises a coordinator that holds a QTimer only while active and announces the time through
 * nowChanged. The tests call setActive and setInterval, then look at the timer, the signal count
 * and the "Ticker " log lines. Only the repeat test spins an event loop; the others see just what
 * is published inside the calls themselves.
 */
#include "Widgets/Kit/TickCoordinator.h"

#include "Platform/Core/Log.h"
#include "support/ManualWallClock.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

QStringList tickerLines(const LogCapture& cap)
{
    return cap.messages().filter(QStringLiteral("Ticker "));
}

// Runs the event loop until `count` publications or the time limit.
int waitForPublications(TickCoordinator& t, int count, int limitMs)
{
    int seen = 0;
    QEventLoop loop;
    // Counting starts here, so a publication sent earlier from setActive is not included.
    auto c = QObject::connect(&t, &TickCoordinator::nowChanged, [&] {
        if (++seen >= count)
            loop.quit();
    });
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    loop.exec();
    // The lambda refers to locals of this function, so a later tick must not reach it after the
    // return.
    QObject::disconnect(c);
    return seen;
}

} // namespace

TEST(TickCoordinator, StartsInactiveAtOneSecondAndTracesOnlyChanges)
{
    LogCapture cap;
    ManualWallClock wallClock;
    TickCoordinator t{wallClock};
    EXPECT_FALSE(t.isActive());
    EXPECT_EQ(t.interval(), 1.0);
    EXPECT_EQ(t.timer(), nullptr);
    t.setActive(false);
    EXPECT_TRUE(tickerLines(cap).isEmpty());

    t.setActive(true);
    const QTimer* first = t.timer();
    // A repeated activation keeps the same timer and adds no second log line.
    t.setActive(true);
    EXPECT_EQ(t.timer(), first);
    EXPECT_EQ(tickerLines(cap), QStringList{QStringLiteral("Ticker active=true interval=1.0")});

    t.setActive(false);
    EXPECT_EQ(t.timer(), nullptr);
    EXPECT_EQ(tickerLines(cap).last(), QStringLiteral("Ticker active=false interval=1.0"));
}

TEST(TickCoordinator, IntervalSetWhileInactiveAppliesAtTheNextStart)
{
    LogCapture cap;
    ManualWallClock wallClock;
    TickCoordinator t{wallClock};
    t.setInterval(2);
    EXPECT_EQ(t.timer(), nullptr);
    t.setActive(true);
    ASSERT_NE(t.timer(), nullptr);
    EXPECT_EQ(t.timer()->interval(), 2000);
    EXPECT_TRUE(t.timer()->isActive());
    EXPECT_DOUBLE_EQ(t.tolerance(), 0.4);
    EXPECT_EQ(tickerLines(cap), QStringList{QStringLiteral("Ticker active=true interval=2.0")});

    t.setInterval(0.5);
    t.setActive(false);
    EXPECT_EQ(tickerLines(cap).last(), QStringLiteral("Ticker active=false interval=0.5"));
}

TEST(TickCoordinator, NewIntervalWhileActiveRestartsAndPublishesAtOnce)
{
    ManualWallClock wallClock;
    TickCoordinator t{wallClock};
    int published = 0;
    QObject::connect(&t, &TickCoordinator::nowChanged, [&] { ++published; });
    t.setActive(true);
    EXPECT_EQ(published, 1);
    // A QPointer turns null when its timer is destroyed, which comparing addresses could miss if
    // the new timer reused the old address.
    QPointer<const QTimer> old = t.timer();

    t.setInterval(1.0);                              // same value: untouched
    EXPECT_EQ(published, 1);
    EXPECT_EQ(t.timer(), old.data());

    const QDateTime before = t.now();
    t.setInterval(0.5);
    EXPECT_EQ(published, 2);
    EXPECT_TRUE(old.isNull());
    ASSERT_NE(t.timer(), nullptr);
    EXPECT_EQ(t.timer()->interval(), 500);
    EXPECT_GE(t.now(), before);
}

TEST(TickCoordinator, TicksRepeatWhileActiveAndStopWhenInactive)
{
    ManualWallClock wallClock;
    TickCoordinator t{wallClock};
    t.setInterval(0.05);
    t.setActive(true);
    // The publication made on activation came before the helper connected, so these three are
    // timer ticks, due after about 150 ms.
    EXPECT_EQ(waitForPublications(t, 3, 2000), 3);
    t.setActive(false);
    // 200 ms would have room for about four 50 ms periods, so zero means the ticking stopped.
    EXPECT_EQ(waitForPublications(t, 1, 200), 0);
}

TEST(TickCoordinator, TimerPeriodsAreSafeForAnyInterval)
{
    const struct {
        double seconds;
        int ms;
    } cases[] = {{0.5, 500}, {5, 5000}, {0, 50}, {-1, 50}, {1e300, std::numeric_limits<int>::max()},
                 {std::numeric_limits<double>::infinity(), std::numeric_limits<int>::max()}, {std::nan(""), 1000}};
    // Converting an out-of-range double to int is undefined in C++, so huge and infinite intervals
    // must end at the int maximum. Zero and negative ones rise to 50 ms, and NaN becomes one
    // second.
    for (const auto& c : cases)
        EXPECT_EQ(TickCoordinator::timerMilliseconds(c.seconds), c.ms) << c.seconds;
}
