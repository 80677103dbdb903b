/*
 * Drives one SystemSwitches object first against a sound server address that does not exist, then
 * against a private server with a single null sink. The scoped address picks the server for each
 * part, so the object has to work with an address that changes after its creation. Results come
 * through callbacks, so each step runs the event loop until they arrive.
 */
#include "Platform/SystemSwitches.h"
#include "support/PrivateSoundServer.h"

#include <QObject>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

// The output's mute through the sound server: read, written and read back; with no server the
// state is unknown and a write reports failure instead of success.
TEST(SystemSwitchesTest, MutesTheDefaultOutputAndSaysWhenItCannot)
{
    QObject context;
    const auto switches = SystemSwitches::system();
    {
        ScopedPulseServerAddress address("unix:/nonexistent/ridgelark-test/native");
        // The outer optional says whether the callback ran, the inner one whether the mute state
        // is known.
        std::optional<std::optional<bool>> reading;
        std::optional<bool> written;
        switches->readMuted(&context, [&](std::optional<bool> muted) { reading = muted; });
        switches->setMuted(true, &context, [&](bool ok) { written = ok; });
        QTest::qWaitFor([&] { return reading && written; }, 5000);
        ASSERT_TRUE(reading && written);
        EXPECT_EQ(*reading, std::nullopt);
        EXPECT_FALSE(*written);
    }

    PrivateSoundServer server({"module-null-sink sink_name=speakers"});
    if (!server.ready)
        GTEST_SKIP() << "no pulseaudio server to run";
    ScopedPulseServerAddress address(("unix:" + server.socket).toUtf8());
    // Whatever state the sink begins in, the second and third writes are real changes.
    for (const bool mute : {true, false, true}) {
        std::optional<bool> written;
        std::optional<std::optional<bool>> reading;
        switches->setMuted(mute, &context, [&](bool ok) { written = ok; });
        QTest::qWaitFor([&] { return written.has_value(); }, 5000);
        ASSERT_EQ(written, true);
        switches->readMuted(&context, [&](std::optional<bool> muted) { reading = muted; });
        QTest::qWaitFor([&] { return reading.has_value(); }, 5000);
        ASSERT_TRUE(reading);
        EXPECT_EQ(*reading, mute);
    }
}
