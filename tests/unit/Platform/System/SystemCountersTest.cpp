/*
 * Checks the counters and machine facts read from Linux's proc and sys trees on two levels:
 * SystemCounters against whole directory trees, and the ProcText parsers against single strings.
 * The tree tests hand underRoot a recorded fixture or a temporary folder in place of the real
 * root, which fixes the expected numbers; the uptime test alone reads the running machine. A
 * source that is missing or does not parse has to show as nullopt, false, or an empty or fallback
 * name, so a caller can tell it from a measured zero. Facts stay with the object that read them,
 * so a test that changes files has to choose between keeping its object and making a new one.
 */
#include "Platform/System/SystemCounters.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>

namespace {
// Each folder stands in for a machine's root directory, with the files at their usual places below
// it, such as proc/sys/kernel/hostname.
std::string fixture(const char* machine)
{
    return std::string(RIDGELARK_SOURCE_DIR) + "/tests/fixtures/proc/" + machine;
}
// The kernel's "kB" in meminfo means 1024 bytes, while MemoryCounters holds bytes.
constexpr std::uint64_t KiB = 1024;
} // namespace

TEST(SystemCountersTest, ReadsEachMachinesCountersAndFacts)
{
    using Ifaces = std::map<std::string, std::pair<std::uint64_t, std::uint64_t>>;
    // An empty optional marks a counter that the machine's files cannot supply, which is a
    // different expectation from zero.
    struct Case {
        const char* machine;
        std::optional<CpuTicks> cpu;
        std::optional<MemoryCounters> memory;
        Ifaces interfaces;
        MachineFacts facts;
    };
    // CpuTicks lists user, system, idle and nice in that order, so nice, the second column of the
    // kernel's line, comes last here. The sums are left written out to show which columns are
    // folded together: interrupt and steal time go into system, and waiting for I/O goes into
    // idle. For debian12-vm, system is 46309 + 638 and idle is 162650 + 471.
    const Case cases[] = {
        {"debian12-vm",
         CpuTicks{108966, 46309 + 638, 162650 + 471, 9192},
         MemoryCounters{24682132 * KiB, 20899144 * KiB},
         {{"eth0", {79837958, 114625}}, {"ifb0", {0, 0}}, {"ifb1", {0, 0}}, {"lo", {3267, 3267}}},
         {"Debian GNU/Linux 12", "vm", "AMD EPYC"}},
        // 64 processors: only the summary line counts, and the file is longer than one read.
        // bonding_masters sits beside the interfaces and is not one; a down interface still counts.
        {"server-64cpu",
         CpuTicks{293427203, 36949759 + 3302361, 3315374202 + 3156781, 320690},
         MemoryCounters{263842404 * KiB, 241000000 * KiB},
         {{"eno1", {123456789012, 98765432100}}, {"eno2", {5000, 7000}}, {"docker0", {1000000, 2000000}},
          {"lo", {777777777777, 777777777777}}},
         {"Ubuntu 22.04", "db-west-3", "Intel(R) Xeon(R) Gold 6338 CPU @ 2.00GHz"}},
        // No MemAvailable: memory cannot be told, rather than guessed. No os-release: the kernel.
        {"old-kernel",
         CpuTicks{2255, 2290 + 127 + 456, 22625563 + 6290, 34},
         std::nullopt,
         {{"eth0", {4000000000, 3000000000}}, {"wlan0", {0, 0}}},
         {"Linux 2.6", "build01.local", "Intel(R) Core(TM)2 Duo CPU     E8400  @ 3.00GHz"}},
        // No model name in cpuinfo: the device tree names the board; os-release has only a
        // quoted PRETTY_NAME with escapes.
        {"arm-board",
         CpuTicks{81234, 40321 + 1234, 9871234 + 2345, 12},
         MemoryCounters{3884148 * KiB, 3301244 * KiB},
         {{"eth0", {0, 0}}, {"wlan0", {912345, 123456}}, {"lo", {1, 1}}},
         {"Raspbian \"bookworm\" edition", "pi.local.lan", "Raspberry Pi 4 Model B Rev 1.4"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.machine);
        auto counters = SystemCounters::underRoot(fixture(c.machine));
        EXPECT_EQ(counters->cpuTicks(), c.cpu);
        EXPECT_EQ(counters->memory(), c.memory);
        // A map makes the comparison independent of the order in which the interfaces are listed.
        // The name is copied into a string because a view may not stay valid after the callback
        // returns.
        Ifaces seen;
        EXPECT_TRUE(counters->forEachInterface([&](std::string_view name, std::uint64_t rx, std::uint64_t tx) {
            seen[std::string(name)] = {rx, tx};
        }));
        EXPECT_EQ(seen, c.interfaces);
        EXPECT_EQ(counters->machineFacts(), c.facts);
    }
}

TEST(SystemCountersTest, MissingSourcesReadAsUnavailable)
{
    // The root exists but holds nothing, and the second argument, the folder whose volume is
    // measured, names a path that was not created.
    QTemporaryDir empty;
    auto counters = SystemCounters::underRoot(empty.path().toStdString(), (empty.path() + "/gone").toStdString());
    EXPECT_EQ(counters->cpuTicks(), std::nullopt);
    EXPECT_EQ(counters->memory(), std::nullopt);
    int calls = 0;
    // The return value is what tells the caller that there was no source; the callback must not
    // run even once.
    EXPECT_FALSE(counters->forEachInterface([&](auto, auto, auto) { ++calls; }));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(counters->bootVolume(), std::nullopt);
    // The system name falls back to plain "Linux", while host name and chip have no fallback and
    // stay empty.
    EXPECT_EQ(counters->machineFacts(), (MachineFacts{"Linux", "", ""}));

    // A real folder gives a real capacity.
    auto here = SystemCounters::underRoot(empty.path().toStdString(), empty.path().toStdString());
    const auto volume = here->bootVolume();
    ASSERT_TRUE(volume);
    // The sizes depend on the machine that runs the test, so only their relations are checked. A
    // full volume may have 0 bytes available, but its total cannot be 0.
    EXPECT_GT(volume->totalBytes, 0);
    EXPECT_GE(volume->availableBytes, 0);
    EXPECT_LE(volume->availableBytes, volume->totalBytes);
}

TEST(SystemCountersTest, FactsAreReadOnce)
{
    QTemporaryDir root;
    QDir(root.path()).mkpath("proc/sys/kernel");
    // Opening with WriteOnly truncates the file, so the second name replaces the first completely.
    // The QFile closes at the end of the lambda, which puts the bytes in the file before the next
    // read.
    auto write = [&](const QString& name) {
        QFile f(root.path() + "/proc/sys/kernel/hostname");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(name.toUtf8());
    };
    write("first\n");
    auto counters = SystemCounters::underRoot(root.path().toStdString());
    EXPECT_EQ(counters->machineFacts().hostName, "first");
    write("second\n");
    // The file now says "second", but the same object must still give its first reading. The line
    // break that ends the file is not part of the name.
    EXPECT_EQ(counters->machineFacts().hostName, "first");
}

// The interfaces come from /proc/net/dev where it lists any; sysfs is read only without it.
TEST(SystemCountersTest, ReadsInterfacesFromProcNetDevBeforeSysfs)
{
    QTemporaryDir root;
    // Creates the missing parent folders first, since opening a file for writing does not. A
    // second call with the same path replaces the text, which the last step of this test relies
    // on.
    const auto put = [&](const QString& path, const QByteArray& text) {
        QDir(root.path()).mkpath(QFileInfo(root.path() + "/" + path).path());
        QFile f(root.path() + "/" + path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    put("sys/class/net/eth0/statistics/rx_bytes", "5\n");
    put("sys/class/net/eth0/statistics/tx_bytes", "6\n");
    using Ifaces = std::map<std::string, std::pair<std::uint64_t, std::uint64_t>>;
    // Makes a new SystemCounters for each reading, so nothing remembered from an earlier state of
    // the tree can carry over. The "(not listed)" entry keeps a false return apart from a true one
    // with no interfaces.
    const auto read = [&] {
        Ifaces seen;
        const bool listed = SystemCounters::underRoot(root.path().toStdString())
                                ->forEachInterface([&](std::string_view name, std::uint64_t rx, std::uint64_t tx) {
                                    seen[std::string(name)] = {rx, tx};
                                });
        return listed ? seen : Ifaces{{"(not listed)", {0, 0}}};
    };
    EXPECT_EQ(read(), (Ifaces{{"eth0", {5, 6}}})) << "sysfs alone";
    // Longer than one read of the kernel's (a page of lines): every line counts.
    QByteArray dev = "Inter-|   Receive                                                |  Transmit\n"
                     " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets errs drop fifo colls carrier compressed\n"
                     "    lo:    3267      37    0    0    0     0          0         0     3267      37    0    0    0     0       0          0\n"
                     "  eth0:79837958   60016    0    0    0     0          0         0   114625    1412    0    0    0     0       0          0\n"
                     "  bad0: 12 x 0 0 0 0 0 0 13 0 0 0 0 0 0 0\n";
    // Received bytes are the first number after the colon and sent bytes the ninth, with or
    // without a space after the colon, as the eth0 line shows. The bad0 line has an "x" among its
    // numbers, so it is left out here while the lines after it still count.
    Ifaces want{{"lo", {3267, 3267}}, {"eth0", {79837958, 114625}}};
    // Each interface gets its own pair of values, for example 7 and 1007 for veth7, so a lost line
    // or a mixed-up column shows in the comparison.
    for (int i = 0; i < 60; ++i) {
        const std::string name = "veth" + std::to_string(i);
        dev += QByteArray::fromStdString("  " + name + ": " + std::to_string(i) + " 1 0 0 0 0 0 0 " +
                                          std::to_string(1000 + i) + " 1 0 0 0 0 0 0\n");
        want[name] = {std::uint64_t(i), std::uint64_t(1000 + i)};
    }
    put("proc/net/dev", dev);
    EXPECT_EQ(read(), want) << "/proc/net/dev before sysfs, the line that does not read passed over";
    // Only the header lines: sysfs is read instead.
    put("proc/net/dev", dev.left(dev.indexOf("    lo:")));
    EXPECT_EQ(read(), (Ifaces{{"eth0", {5, 6}}})) << "a /proc/net/dev without interfaces";
}

TEST(SystemCountersTest, UptimeRunsForward)
{
    auto counters = SystemCounters::system();
    const double a = counters->uptimeSeconds();
    const double b = counters->uptimeSeconds();
    EXPECT_GT(a, 0);
    // Two readings in quick succession may be equal, so the second only must not be smaller.
    EXPECT_GE(b, a);
}

TEST(ProcTextTest, StatLines)
{
    struct Case {
        const char* text;
        std::optional<CpuTicks> ticks;
    };
    // The second row shows the folding with small numbers: user 1, system 3 + 6 + 7 + 8 = 24, idle
    // 4 + 5 = 9, nice 2. Columns 9 and 10 are guest time, which the kernel has already counted in
    // user and nice. Fewer than four columns, or one that is not an unsigned 64-bit number,
    // rejects the whole line instead of giving partial ticks.
    const Case cases[] = {
        {"cpu  1 2 3 4\n", CpuTicks{1, 3, 4, 2}},                                 // oldest layout
        {"cpu  1 2 3 4 5 6 7 8 9 10\n", CpuTicks{1, 3 + 6 + 7 + 8, 4 + 5, 2}},    // guest not added twice
        {"cpu0 1 2 3 4\ncpu  5 6 7 8\n", CpuTicks{5, 7, 8, 6}},                   // only the summary line
        {"cpu  1 2 3\n", std::nullopt},
        {"cpu  1 2 x 4\n", std::nullopt},
        {"cpu  1 2 -3 4\n", std::nullopt},
        {"cpu0 1 2 3 4\n", std::nullopt},
        {"cpu  18446744073709551616 0 0 0\n", std::nullopt}, // does not fit 64 bits
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProcText::parseStat(c.text), c.ticks) << c.text;
}

TEST(ProcTextTest, MeminfoAndCounters)
{
    EXPECT_EQ(ProcText::parseMeminfo("MemTotal: 2 kB\nMemAvailable: 1 kB\n"), (MemoryCounters{2048, 1024}));
    // A total of zero counts as unreadable, which also spares users of the value a division by
    // zero.
    EXPECT_EQ(ProcText::parseMeminfo("MemTotal: 0 kB\nMemAvailable: 0 kB\n"), std::nullopt);
    // MemFree does not stand in for MemAvailable, because it leaves out the cache that the kernel
    // could give back.
    EXPECT_EQ(ProcText::parseMeminfo("MemTotal: 2 kB\nMemFree: 1 kB\n"), std::nullopt);
    // The label has to match as a whole; a longer name that merely begins with MemTotal does not
    // count.
    EXPECT_EQ(ProcText::parseMeminfo("MemTotalX: 2 kB\nMemAvailable: 1 kB\n"), std::nullopt);
    // The number itself fits 64 bits, but multiplied by 1024 it is about 1.02e20, above the limit
    // of about 1.8e19. It must be refused rather than wrap around to a small total.
    EXPECT_EQ(ProcText::parseMeminfo("MemTotal: 99999999999999999 kB\nMemAvailable: 1 kB\n"), std::nullopt);

    struct Case {
        const char* text;
        std::optional<std::uint64_t> value;
    };
    // The largest 64-bit value is still accepted. Text after the digits rejects the whole counter,
    // so "12a" does not become 12.
    const Case counters[] = {
        {"123\n", 123}, {"18446744073709551615\n", UINT64_MAX}, {"", std::nullopt}, {"\n", std::nullopt},
        {"12a\n", std::nullopt}, {"-1\n", std::nullopt},
    };
    for (const auto& c : counters)
        EXPECT_EQ(ProcText::parseCounter(c.text), c.value) << c.text;
}

TEST(ProcTextTest, SystemNames)
{
    // NAME joined with VERSION_ID wins over PRETTY_NAME, which gives the shorter "Fedora 40".
    // Without a VERSION_ID the name stands alone, and with no name at all the result is empty,
    // leaving room for the kernel's name.
    EXPECT_EQ(ProcText::osNameFromRelease("NAME=Fedora\nVERSION_ID=40\nPRETTY_NAME=\"Fedora Linux 40\"\n"), "Fedora 40");
    EXPECT_EQ(ProcText::osNameFromRelease("NAME='Arch Linux'\nPRETTY_NAME='Arch Linux'\n"), "Arch Linux");
    EXPECT_EQ(ProcText::osNameFromRelease("ID=x\n"), "");
    // Only major and minor are kept from a kernel release. "6" has no minor part, so the number is
    // dropped altogether.
    EXPECT_EQ(ProcText::linuxName("6.1.0-18-amd64"), "Linux 6.1");
    EXPECT_EQ(ProcText::linuxName("6"), "Linux");
    EXPECT_EQ(ProcText::linuxName(""), "Linux");
    // The first model name decides, as cpuinfo repeats it for each processor. Blanks and tabs
    // around the label and the value are cut off.
    EXPECT_EQ(ProcText::chipFromCpuinfo("processor : 0\nmodel name\t: X  \nmodel name : Y\n"), "X");
    EXPECT_EQ(ProcText::chipFromCpuinfo("processor : 0\n"), "");
}
