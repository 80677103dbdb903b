#include "Services/System/DiskReader.h"
#include "Services/System/NetworkReader.h"
#include "Services/System/SystemReader.h"
#include "support/SystemFakes.h"

#include <gtest/gtest.h>

TEST(SystemReaderTest, LoadFromTickDifferences)
{
    struct Case {
        const char* name;
        CpuTicks before;
        CpuTicks after;
        std::optional<double> load; // nullopt: no value, the last one repeats
    };
    const Case cases[] = {
        {"four tenths busy", {10, 10, 70, 10}, {20, 20, 130, 30}, 0.4},
        {"all busy", {10, 0, 10, 0}, {20, 5, 10, 5}, 1.0},
        {"all idle", {10, 0, 10, 0}, {10, 0, 30, 0}, 0.0},
        {"no tick passed", {10, 0, 10, 0}, {10, 0, 10, 0}, std::nullopt},
        // The idle share exceeds the whole: idle went up while another counter went back.
        {"idle beyond total", {50, 0, 10, 0}, {10, 0, 60, 0}, 0.0},
        // Idle went backwards: its unsigned difference is huge.
        {"idle backwards", {10, 0, 100, 0}, {200, 0, 50, 0}, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto fake = std::make_shared<FakeSystemCounters>();
        SystemReader reader(fake);
        fake->cpu = c.before;
        EXPECT_EQ(reader.readCPU(), std::nullopt); // first reading: no previous counters
        fake->cpu = c.after;
        const auto load = reader.readCPU();
        ASSERT_EQ(load.has_value(), c.load.has_value());
        if (load) {
            EXPECT_DOUBLE_EQ(*load, *c.load);
        }
    }
}

TEST(SystemReaderTest, ReadRepeatsLastGoodValuesAndKeepsSixtyOfEach)
{
    auto fake = std::make_shared<FakeSystemCounters>();
    fake->cpu = CpuTicks{100, 0, 100, 0};
    fake->mem = MemoryCounters{1000, 250};
    SystemReader reader(fake);

    EXPECT_EQ(reader.read(), (SystemSnapshot{0, 0.75})); // first: no CPU value, real memory
    EXPECT_EQ(reader.cpuHistory().size(), 1u);
    EXPECT_EQ(reader.physicalMemory(), 1000u);

    fake->tick(30, 10);
    EXPECT_DOUBLE_EQ(reader.read().cpu, 0.75);
    EXPECT_DOUBLE_EQ(reader.read().cpu, 0.75); // no tick in between: repeated

    // Failed readings repeat the last good values; a total of 0 counts as failed.
    fake->cpu.reset();
    fake->mem = MemoryCounters{0, 0};
    EXPECT_EQ(reader.read(), (SystemSnapshot{0.75, 0.75}));
    fake->mem.reset();
    EXPECT_EQ(reader.read(), (SystemSnapshot{0.75, 0.75}));
    // More available than total (a racing read) is none in use.
    fake->mem = MemoryCounters{1000, 2000};
    EXPECT_EQ(reader.read().memUsed, 0.0);

    fake->cpu = CpuTicks{1000, 0, 1000, 0};
    reader.read();
    for (int i = 0; i < 60; ++i) {
        fake->tick(static_cast<std::uint64_t>(i), 100 - static_cast<std::uint64_t>(i));
        reader.read();
    }
    ASSERT_EQ(reader.cpuHistory().size(), SystemReader::historyLimit);
    ASSERT_EQ(reader.memHistory().size(), SystemReader::historyLimit);
    EXPECT_DOUBLE_EQ(reader.cpuHistory().front(), 0.0); // oldest dropped first
    EXPECT_DOUBLE_EQ(reader.cpuHistory().back(), 0.59);
}

TEST(NetworkReaderTest, RatesBetweenReadings)
{
    auto fake = std::make_shared<FakeSystemCounters>();
    NetworkReader reader(fake);
    fake->iface("lo") = {"lo", 5000, 5000};
    fake->iface("lo:1") = {"lo:1", 5000, 5000};
    fake->iface("eth0") = {"eth0", 1000, 2000};
    fake->iface("wlan0") = {"wlan0", 100, 200};
    fake->uptime = 10;
    EXPECT_EQ(reader.read(), (NetSnapshot{0, 0})); // first reading

    struct Step {
        const char* name;
        double dt;
        std::uint64_t eth0In, eth0Out;
        NetSnapshot rates;
    };
    const Step steps[] = {
        {"two seconds", 2, 3000, 2400, {200, 1000}},
        {"clock did not move", 0, 9000, 9000, {0, 0}},
        {"received went back, sent goes on", 1, 10, 9500, {500, 0}},
        {"back to normal", 0.5, 60, 9600, {200, 100}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        fake->uptime += s.dt;
        fake->iface("eth0").received = s.eth0In;
        fake->iface("eth0").sent = s.eth0Out;
        fake->iface("lo").received += 1'000'000; // loopback never counts
        fake->iface("lo:1").sent += 1'000'000;
        EXPECT_EQ(reader.read(), s.rates);
    }
}

TEST(NetworkReaderTest, FailedListingLeavesThePreviousReadingInPlace)
{
    auto fake = std::make_shared<FakeSystemCounters>();
    NetworkReader reader(fake);
    fake->iface("eth0") = {"eth0", 1'000'000'000, 1'000'000'000};
    fake->uptime = 100;
    reader.read();
    fake->listingFails = true;
    fake->uptime = 101;
    EXPECT_EQ(reader.read(), (NetSnapshot{0, 0}));
    EXPECT_EQ(reader.totals(), std::nullopt);
    fake->listingFails = false;
    fake->uptime = 102;
    fake->iface("eth0").received += 4000;
    // Two seconds since the last good reading, not the whole lifetime's traffic in one second.
    EXPECT_EQ(reader.read(), (NetSnapshot{0, 2000}));
}

TEST(DiskReaderTest, UsedFractionAndClamps)
{
    struct Case {
        std::optional<VolumeCapacity> volume;
        DiskSnapshot snapshot;
    };
    const Case cases[] = {
        {VolumeCapacity{250, 1000}, {0.75, 250, 1000}},
        {VolumeCapacity{0, 1000}, {1.0, 0, 1000}},
        {VolumeCapacity{2000, 1000}, {0.0, 2000, 1000}}, // more free than capacity
        {VolumeCapacity{-10, 1000}, {1.0, -10, 1000}},   // above full is full
        {VolumeCapacity{5, 0}, {0.0, 5, 0}},             // no capacity
        {VolumeCapacity{INT64_MIN, INT64_MAX}, {1.0, INT64_MIN, INT64_MAX}},
        {std::nullopt, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        FakeSystemCounters fake;
        fake.volume = c.volume;
        EXPECT_EQ(DiskReader::read(&fake), c.snapshot) << (c.volume ? c.volume->totalBytes : -1);
    }
    EXPECT_EQ(DiskReader::read(nullptr), DiskSnapshot{});
}
