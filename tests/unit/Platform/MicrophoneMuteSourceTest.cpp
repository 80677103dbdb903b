/*
 * Starts the system's MicrophoneMuteSource against a private sound server, or against an address
 * where none listens, and collects the mute readings it reports. The server address must be set
 * before the source is created. Changes are made through the server's control command, and the
 * tests then run the event loop until the matching reading arrives.
 */
#include "Platform/MicrophoneMuteSource.h"
#include "support/PrivateSoundServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <QtCore/qtestsupport_core.h>
#include <functional>

namespace {

void spinUntil(const std::function<bool()>& done, int ms = 3000)
{
    QTest::qWaitFor(done, ms);
}

} // namespace

TEST(MicrophoneMuteSourceTest, NoSoundServerMeansNoReading)
{
    ScopedPulseServerAddress address("unix:/nonexistent/ridgelark-test/native");
    auto source = MicrophoneMuteSource::system();
    int readings = 0;
    source->start([&](bool) { ++readings; });
    // The condition is never true, so this waits the full 300 ms and gives an unwanted reading
    // time to show up.
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(readings, 0);
}

TEST(MicrophoneMuteSourceTest, FollowsTheDefaultInputsMuteFlag)
{
    PrivateSoundServer server({"module-null-source source_name=mic"});
    if (!server.ready)
        GTEST_SKIP() << "no pulseaudio server to run";
    ScopedPulseServerAddress address(("unix:" + server.socket).toUtf8());
    auto source = MicrophoneMuteSource::system();
    QList<bool> readings;
    source->start([&](bool muted) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        readings << muted;
    });
    spinUntil([&] { return !readings.isEmpty(); });
    ASSERT_EQ(readings, QList<bool>{false});

    ASSERT_TRUE(server.ctl({"set-source-mute", "mic", "1"}));
    spinUntil([&] { return readings.last(); });
    EXPECT_TRUE(readings.last());
    ASSERT_TRUE(server.ctl({"set-source-mute", "mic", "0"}));
    spinUntil([&] { return !readings.last(); });
    EXPECT_FALSE(readings.last());

    // A new default input is followed too.
    ASSERT_TRUE(server.ctl({"load-module", "module-null-source", "source_name=headset"}));
    // Muted before it becomes the default: mic was just unmuted, so the last reading can turn true
    // only if the source moves over to headset.
    ASSERT_TRUE(server.ctl({"set-source-mute", "headset", "1"}));
    ASSERT_TRUE(server.ctl({"set-default-source", "headset"}));
    spinUntil([&] { return readings.last(); });
    EXPECT_TRUE(readings.last());
}
