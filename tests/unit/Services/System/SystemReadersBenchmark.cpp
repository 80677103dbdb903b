// A measurement, not a check: how long one full sample of the machine's readers takes here.
// Run it on purpose with
//   build/tests/ridgelark_unit_tests --gtest_also_run_disabled_tests --gtest_filter='SystemReadersBenchmark*'
#include "Platform/System/SystemCounters.h"
#include "Services/System/DiskReader.h"
#include "Services/System/NetworkReader.h"
#include "Services/System/SystemReader.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>

TEST(SystemReadersBenchmark, DISABLED_OneFullSample)
{
    auto counters = SystemCounters::system();
    SystemReader system(counters);
    NetworkReader network(counters);
    counters->machineFacts(); // read once per process, as the tile does
    constexpr int rounds = 20000;
    double sink = 0;
    const auto timed = [&](const char* what, auto&& sample) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < rounds; ++i)
            sample();
        const std::chrono::duration<double, std::micro> spent = std::chrono::steady_clock::now() - start;
        std::printf("%-28s %8.2f µs\n", what, spent.count() / rounds);
        return spent.count() / rounds;
    };
    double total = 0;
    total += timed("cpu and memory", [&] { sink += system.read().cpu; });
    total += timed("network", [&] { sink += network.read().down; });
    total += timed("disk", [&] { sink += double(DiskReader::read(counters.get()).freeBytes); });
    total += timed("uptime and facts", [&] { sink += counters->uptimeSeconds() + counters->machineFacts().chip.size(); });
    std::printf("%-28s %8.2f µs (%g)\n", "one full sample", total, sink > 0 ? 1.0 : 0.0);
}
