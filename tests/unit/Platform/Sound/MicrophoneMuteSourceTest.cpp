/*
 * Runs the microphone mute source against a private PulseAudio server and follows what it reports:
 * nothing without a server, then the current flag, each toggle, and the flag of a newly chosen
 * default input. Readings arrive on the main thread through its event loop, so the tests wait with
 * qWaitFor after a command instead of looking at once.
 */
#include "Platform/Sound/MicrophoneMuteSource.h"
#include "Platform/Sound/SoundServer.h"
#include "support/PrivateSoundServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <QtCore/qtestsupport_core.h>

TEST(MicrophoneMuteSourceTest, NoSoundServerMeansNoReading)
{
    auto source = MicrophoneMuteSource::system(std::make_shared<SoundServerConnection>(PrivateSoundServer::nowhere()));
    int readings = 0;
    source->start([&](bool) { ++readings; });
    QTest::qWait(300);
    EXPECT_EQ(readings, 0);
}

TEST(MicrophoneMuteSourceTest, FollowsTheDefaultInputsMuteFlag)
{
    PrivateSoundServer server({"module-null-source source_name=mic"});
    if (!server.ready)
        GTEST_SKIP() << "no pulseaudio server to run";
    auto source = MicrophoneMuteSource::system(std::make_shared<SoundServerConnection>(server.address()));
    QList<bool> readings;
    source->start([&](bool muted) {
        EXPECT_EQ(QThread::currentThread(), qApp->thread());
        readings << muted;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !readings.isEmpty(); }));
    ASSERT_EQ(readings, QList<bool>{false});

    ASSERT_TRUE(server.ctl({"set-source-mute", "mic", "1"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return readings.last(); }));
    ASSERT_TRUE(server.ctl({"set-source-mute", "mic", "0"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !readings.last(); }));

    // A new default input is followed too.
    ASSERT_TRUE(server.ctl({"load-module", "module-null-source", "source_name=headset"}));
    ASSERT_TRUE(server.ctl({"set-source-mute", "headset", "1"}));
    // headset is already muted while mic's last reading was false, so a true reading can come only
    // from the new default.
    ASSERT_TRUE(server.ctl({"set-default-source", "headset"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return readings.last(); }));
}
