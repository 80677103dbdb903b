#include "Services/Time/StopwatchStore.h"
#include "Services/Time/TimerStore.h"
#include "support/FakeSoundPlayer.h"
#include "support/ManualWallClock.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

struct TimerFixture : ::testing::Test {
    ManualWallClock clock;
    FakeSoundPlayer sound;
    TimerStore store{clock, sound};

    // Moves the clock and lets the queued end of a run happen.
    void advance(double seconds)
    {
        clock.advance(seconds);
        QCoreApplication::processEvents();
    }
    void setClock(const QDateTime& date)
    {
        clock.set(date);
        QCoreApplication::processEvents();
    }
    bool idle() const { return !store.endDate() && store.pausedRemaining() == 0; }
};

} // namespace

TEST_F(TimerFixture, RunsPausesResumesAndEndsWithOneBellAtItsDate)
{
    EXPECT_TRUE(idle());
    EXPECT_EQ(store.remaining(clock.now()), 0);
    EXPECT_FALSE(store.fireTimer().isArmed()); // idle costs nothing

    store.start(25);
    ASSERT_TRUE(store.isRunning());
    EXPECT_EQ(*store.endDate(), clock.now().addSecs(1500));
    EXPECT_EQ(store.remaining(clock.now()), 1500);
    EXPECT_EQ(store.remaining(clock.now().addSecs(2000)), 0); // never negative

    advance(200.4);
    store.pause();
    EXPECT_FALSE(store.isRunning());
    EXPECT_DOUBLE_EQ(store.pausedRemaining(), 1299.6);
    EXPECT_FALSE(store.fireTimer().isArmed());
    // While paused the remainder is frozen whatever instant is asked.
    EXPECT_DOUBLE_EQ(store.remaining(clock.now().addSecs(-5000)), 1299.6);
    advance(3600);
    EXPECT_TRUE(sound.played.isEmpty());

    store.resume();
    EXPECT_EQ(*store.endDate(), clock.now().addMSecs(1299600));
    EXPECT_EQ(store.pausedRemaining(), 0);
    advance(1299.5);
    EXPECT_TRUE(store.isRunning());
    EXPECT_TRUE(sound.played.isEmpty());
    advance(0.1);
    EXPECT_TRUE(idle());
    EXPECT_EQ(sound.played, QStringList{"bell"});

    // pause() and resume() while idle change nothing.
    store.pause();
    store.resume();
    EXPECT_TRUE(idle());
}

TEST_F(TimerFixture, ReplacingOrResettingARunDropsItsEnd)
{
    store.start(5);
    advance(60);
    store.start(15); // only the new end rings
    advance(300);
    EXPECT_TRUE(store.isRunning());
    EXPECT_TRUE(sound.played.isEmpty());
    advance(600);
    EXPECT_EQ(sound.played.size(), 1);

    // Pressing a preset while paused discards the remainder.
    store.start(5);
    advance(10);
    store.pause();
    store.start(15);
    EXPECT_EQ(store.pausedRemaining(), 0);
    EXPECT_EQ(store.remaining(clock.now()), 900);

    // The tile's reset: no bell follows at the old end.
    store.setEndDate(std::nullopt);
    store.setPausedRemaining(0);
    store.invalidateFireTimer();
    advance(2000);
    EXPECT_TRUE(idle());
    EXPECT_EQ(sound.played.size(), 1);
}

TEST_F(TimerFixture, PauseAfterTheEndPassedButBeforeItWasHandledGoesIdleWithoutABell)
{
    store.start(1);
    clock.advance(61); // the alarm fired; its handling waits for the event loop
    store.pause();
    EXPECT_TRUE(idle());
    QCoreApplication::processEvents();
    EXPECT_TRUE(sound.played.isEmpty());
    store.resume();
    EXPECT_TRUE(idle());

    // A new run started while an old end is still queued is not cut short by it.
    store.start(1);
    clock.advance(61);
    store.start(5);
    QCoreApplication::processEvents();
    EXPECT_TRUE(store.isRunning());
    EXPECT_TRUE(sound.played.isEmpty());
}

TEST_F(TimerFixture, TheEndFollowsTheWallClockWhenItJumps)
{
    store.start(10);
    const QDateTime end = *store.endDate();
    // Set back an hour: the run now lasts longer on the wall clock and does not end early.
    setClock(clock.now().addSecs(-3600));
    EXPECT_TRUE(store.isRunning());
    EXPECT_EQ(store.remaining(clock.now()), 4200);
    setClock(end.addSecs(-1));
    EXPECT_TRUE(sound.played.isEmpty());
    // Forward past the end (the machine slept through it): the run ends at once.
    setClock(end.addSecs(7200));
    EXPECT_TRUE(idle());
    EXPECT_EQ(sound.played, QStringList{"bell"});
}

TEST(StopwatchStoreTest, AddsUpItsRunsAndNeverCountsBackwards)
{
    ManualWallClock clock;
    StopwatchStore sw(clock);
    int published = 0;
    QObject::connect(&sw, &StopwatchStore::runningChanged, [&] { ++published; });
    EXPECT_FALSE(sw.running());

    sw.toggle();
    EXPECT_TRUE(sw.running());
    EXPECT_EQ(sw.startedAt(), clock.now());
    clock.advance(3);
    sw.toggle();
    EXPECT_DOUBLE_EQ(sw.elapsed(clock.now().addSecs(100)), 3); // frozen while stopped
    sw.toggle();
    clock.advance(4);
    EXPECT_DOUBLE_EQ(sw.elapsed(clock.now()), 7);
    sw.toggle();
    EXPECT_DOUBLE_EQ(sw.accumulated(), 7);
    EXPECT_FALSE(sw.startedAt());
    EXPECT_EQ(published, 4);

    // A clock set back past the start adds nothing, and the elapsed time never shrinks below
    // what was gathered.
    sw.toggle();
    clock.advance(-60);
    EXPECT_DOUBLE_EQ(sw.elapsed(clock.now()), 7);
    sw.toggle();
    EXPECT_DOUBLE_EQ(sw.accumulated(), 7);
}
