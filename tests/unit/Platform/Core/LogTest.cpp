/*
 * Checks which log calls reach standard error and which are only recorded. Standard error is
 * swapped for a file at descriptor level while a call runs, and a log capture alive during the
 * calls collects the records. Mirroring is a process-wide switch, so each test sets it through a
 * scope guard that turns it off again.
 */
#include "Platform/Core/Log.h"

#include <QTemporaryFile>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Runs `fn` with standard error redirected to a file and returns what was written.
template <typename Fn>
std::string captureStderr(Fn fn)
{
    QTemporaryFile file;
    file.open();
    // Flushed on both sides of the call: earlier buffered text must not land in the file, and the
    // call's own must not miss it.
    fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    dup2(file.handle(), STDERR_FILENO);
    fn();
    fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    // The duplicated descriptor shares the file's offset, which the writes left at the end.
    file.seek(0);
    return file.readAll().toStdString();
}

struct FlagOverride {
    explicit FlagOverride(bool on) { setTraceMirroring(on); }
    ~FlagOverride() { setTraceMirroring(false); }
};

} // namespace

TEST(Trace, MirrorsToStandardErrorOnlyWithDebugFlag)
{
    LogCapture log;
    {
        FlagOverride off(false);
        EXPECT_EQ(captureStderr([] { trace("quiet line"); }), "");
    }
    {
        FlagOverride on(true);
        EXPECT_EQ(captureStderr([] { trace("Grüße → line"); }), "Grüße → line\n");
    }
    // Two records for two calls: the quiet line was recorded too, although it was not mirrored.
    const auto records = log.records();
    ASSERT_EQ(records.size(), 2u);
    for (const auto& r : records) {
        EXPECT_EQ(r.subsystem, "org.ridgelark.Ridgelark");
        EXPECT_EQ(r.category, "app");
        EXPECT_EQ(r.level, LogLevel::info);
    }
}

TEST(Log, PlainLoggingNeverWritesStandardError)
{
    // Mirroring is on, so the empty output shows that the switch affects trace() and not a Logger.
    FlagOverride on(true);
    LogCapture log;
    const Logger theme("Theme");
    EXPECT_EQ(captureStderr([&] { theme.error("Failed to save theme: x"); }), "");
    EXPECT_TRUE(log.contains("Failed to save theme: x", "Theme"));
    EXPECT_FALSE(log.contains("Failed to save theme: x", "app"));
}
