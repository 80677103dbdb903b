/*
 * Drives the store with fake counters and a clock moved by hand, and checks when it samples, what
 * it keeps and when it signals. The fixture puts the three change signals into one list, so a test
 * sees both how often a sample was taken and that the snapshot is announced before the two
 * histories. Time passes only through the clock's advance, and CPU load exists only where a test
 * adds ticks first.
 */
#include "Services/System/SystemHistoryStore.h"
#include "support/Fakes.h"
#include "support/SystemFakes.h"

#include <gtest/gtest.h>

namespace {
struct HistoryFixture {
    // The counters and the clock stand before the store because members are built in this order
    // and the store takes both.
    std::shared_ptr<FakeSystemCounters> counters = std::make_shared<FakeSystemCounters>();
    ManualScheduler clock;
    SystemHistoryStore store{counters, clock};
    std::vector<std::string> notices;

    HistoryFixture()
    {
        counters->cpu = CpuTicks{100, 0, 100, 0};
        QObject::connect(&store, &SystemHistoryStore::snapshotChanged, [this] { notices.push_back("snapshot"); });
        QObject::connect(&store, &SystemHistoryStore::cpuHistoryChanged, [this] { notices.push_back("cpu"); });
        QObject::connect(&store, &SystemHistoryStore::memHistoryChanged, [this] { notices.push_back("mem"); });
    }
    // Half busy for the next sample.
    void work() { counters->tick(10, 10); }
};
} // namespace

TEST(SystemHistoryStoreTest, SwitchingOnSamplesAtOnceAndThenEveryTwoSeconds)
{
    HistoryFixture f;
    f.clock.advance(10);
    EXPECT_TRUE(f.notices.empty()); // built idle: no reading, no timer
    EXPECT_EQ(f.clock.pending(), 0);
    f.store.setActive(false); // idle and switched off: nothing
    EXPECT_TRUE(f.notices.empty());

    f.store.setActive(true);
    EXPECT_EQ(f.notices, (std::vector<std::string>{"snapshot", "cpu", "mem"}));
    // The first sample has no earlier counters to compare with, so CPU is 0, while memory needs no
    // earlier reading.
    EXPECT_EQ(f.store.snapshot(), (SystemSnapshot{0, 0.25}));
    EXPECT_EQ(f.store.cpuHistory().size(), 1);
    f.store.setActive(true); // already on: no extra sample, no second timer
    EXPECT_EQ(f.notices.size(), 3u);
    EXPECT_EQ(f.clock.pending(), 1);

    f.work();
    f.clock.advance(1.9);
    EXPECT_EQ(f.store.cpuHistory().size(), 1);
    f.clock.advance(0.1);
    EXPECT_DOUBLE_EQ(f.store.snapshot().cpu, 0.5);
    EXPECT_EQ(f.store.cpuHistory(), (QList<double>{0, 0.5}));
    EXPECT_EQ(f.store.memHistory(), (QList<double>{0.25, 0.25}));

    for (int i = 0; i < 29; ++i) {
        f.work();
        f.clock.advance(SystemHistoryStore::interval);
    }
    EXPECT_EQ(f.store.cpuHistory().size(), 31);
    // No ticks are added here, yet each interval still appends an entry: 31 plus 40 would be 71,
    // and the limit holds both lists at 60.
    for (int i = 0; i < 40; ++i)
        f.clock.advance(SystemHistoryStore::interval);
    EXPECT_EQ(f.store.cpuHistory().size(), 60);
    EXPECT_EQ(f.store.memHistory().size(), 60);
}

TEST(SystemHistoryStoreTest, PauseKeepsHistoryAndAveragesOverIt)
{
    HistoryFixture f;
    f.store.setActive(true);
    f.work();
    f.clock.advance(2);
    f.store.setActive(false);
    EXPECT_EQ(f.clock.pending(), 0);
    const auto before = f.notices.size();
    // A long pause: one busy stretch and a long idle one.
    f.counters->tick(100, 0);
    f.counters->tick(0, 300);
    f.clock.advance(60);
    EXPECT_EQ(f.notices.size(), before);
    EXPECT_EQ(f.store.cpuHistory(), (QList<double>{0, 0.5}));

    // The counters were last read before the pause, so this sample covers all of it: 100 busy
    // ticks out of 400 give 0.25.
    f.store.setActive(true);
    EXPECT_EQ(f.store.cpuHistory(), (QList<double>{0, 0.5, 0.25}));
}

TEST(SystemHistoryStoreTest, TimerEndsWithTheStore)
{
    auto counters = std::make_shared<FakeSystemCounters>();
    ManualScheduler clock;
    {
        SystemHistoryStore store(counters, clock);
        store.setActive(true);
        EXPECT_EQ(clock.pending(), 1);
    }
    EXPECT_EQ(clock.pending(), 0);
    // With the store gone, moving the clock must not call back into it.
    clock.advance(10);
}
