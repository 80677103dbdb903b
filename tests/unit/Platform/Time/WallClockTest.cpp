#include "Platform/Time/WallClock.h"

#include <QTest>
#include <gtest/gtest.h>


TEST(WallClockTest, AlarmsFireOnceAtTheirDateAndNotAfterACancel)
{
    WallClock& clock = WallClock::system();
    auto alarm = clock.makeAlarm();
    int fired = 0;
    QObject::connect(alarm.get(), &WallClockAlarm::fired, [&] { ++fired; });
    EXPECT_FALSE(alarm->isArmed());

    // A date in the past (also before 1970) fires at once, in a later turn of the event loop.
    const QDateTime past[] = {clock.now().addSecs(-10), QDateTime::fromMSecsSinceEpoch(-5000, Qt::UTC)};
    for (const QDateTime& date : past) {
        fired = 0;
        alarm->arm(date);
        EXPECT_TRUE(alarm->isArmed());
        EXPECT_EQ(fired, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 5000));
        EXPECT_EQ(fired, 1);
        EXPECT_FALSE(alarm->isArmed());
    }

    // A date ahead fires when the wall clock reaches it, once.
    fired = 0;
    const QDateTime soon = clock.now().addMSecs(150);
    alarm->arm(soon);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired > 0; }, 5000));
    EXPECT_EQ(fired, 1);
    EXPECT_GE(clock.now(), soon);
    QTest::qWait(100);
    EXPECT_EQ(fired, 1);

    // Re-arming replaces the date; a cancelled alarm stays silent.
    alarm->arm(clock.now().addMSecs(50));
    alarm->arm(clock.now().addSecs(3600));
    QTest::qWait(200);
    EXPECT_EQ(fired, 1);
    alarm->arm(clock.now().addMSecs(50));
    alarm->cancel();
    EXPECT_FALSE(alarm->isArmed());
    QTest::qWait(200);
    EXPECT_EQ(fired, 1);
}
