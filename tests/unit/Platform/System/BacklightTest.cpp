/*
 * Checks how a backlight device is picked from a sysfs tree, how its brightness becomes a share of
 * the maximum, and when a watcher is called. The choosing and reading run on stored trees of
 * several machines. The watching runs on a temporary copy, because that test writes to the
 * device's files.
 */
#include "Platform/System/Backlight.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace {
QString fixture(const char* machine)
{
    return QStringLiteral(RIDGELARK_SOURCE_DIR "/tests/fixtures/backlight/") + QLatin1String(machine);
}
} // namespace

TEST(BacklightTest, ChoosesTheDeviceTheKernelAdvisesAndReadsItsShare)
{
    struct Row {
        const char* machine;
        const char* device; // "" for none
        std::optional<double> fraction;
    };
    const Row rows[] = {
        {"intel-laptop", "acpi_video0", 0.45},        // firmware before the raw register
        {"platform-laptop", "thinkpad_screen", 0.8}, // platform before raw
        {"amd-laptop", "amdgpu_bl0", 77.0 / 255.0},
        {"broken-max", "intel_backlight", std::nullopt},
        {"desktop", "", std::nullopt},
        {"no-such-machine", "", std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.machine);
        const QString root = fixture(row.machine);
        const QString chosen = BacklightFiles::chooseDevice(root);
        EXPECT_EQ(QFileInfo(chosen).fileName(), QLatin1String(row.device));
        auto source = BacklightSource::sysfs(root);
        // An empty device name starts with its terminator, so present() must be false for desktop.
        // For broken-max it must be true: the device is there though its share cannot be read.
        EXPECT_EQ(source->present(), *row.device != '\0');
        const auto read = source->read();
        ASSERT_EQ(read.has_value(), row.fraction.has_value());
        if (read) {
            EXPECT_DOUBLE_EQ(*read, *row.fraction);
        }
    }
}

TEST(BacklightTest, AnnouncedChangesReachTheWatcherAndNothingElseRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(TestFiles::copyTree(fixture("amd-laptop"), dir.path()));
    const QString device = dir.path() + "/class/backlight/amdgpu_bl0";
    auto source = BacklightSource::sysfs(dir.path());
    int calls = 0;
    source->watch([&] { ++calls; });
    QTest::qWait(50);
    EXPECT_EQ(calls, 0);

    // The kernel touches actual_brightness; a write through sysfs touches brightness.
    TestFiles::write(device + "/actual_brightness", "128\n");
    TestFiles::write(device + "/brightness", "128\n");
    // Two files were written and the number of calls per write is not fixed, so the test waits for
    // more calls than before, not for an exact count.
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 2000));
    EXPECT_DOUBLE_EQ(*source->read(), 128.0 / 255.0);

    const int before = calls;
    TestFiles::write(device + "/brightness", "255\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return calls > before; }, 2000));
    // actual_brightness still holds 128 here, so a share of 1.0 shows that the value is taken from
    // brightness.
    EXPECT_DOUBLE_EQ(*source->read(), 1.0);

    // A null callback ends the watch: the write below must leave the count as it is.
    source->watch(nullptr);
    const int after = calls;
    TestFiles::write(device + "/brightness", "3\n");
    QTest::qWait(100);
    EXPECT_EQ(calls, after);
}
