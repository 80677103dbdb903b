#include "Platform/Core/Log.h"
#include "Platform/Sound/SoundPlayer.h"
#include "support/PrivateSoundServer.h"

#include <gtest/gtest.h>

namespace {

QStringList soundLines(const LogCapture& log)
{
    return log.messages().filter(QStringLiteral("Sound "));
}

// The event-sound library reaches the default server only: the one the test launcher names in
// PULSE_SERVER, a socket in the tests' own runtime folder where nothing listens unless a test
// starts a server there.
QString defaultServerSocket()
{
    const QString address = qEnvironmentVariable("PULSE_SERVER");
    return address.startsWith(QLatin1String("unix:")) ? address.mid(5) : QString();
}

} // namespace

TEST(SoundPlayerTest, WithoutASoundServerNothingPlaysAndNothingFails)
{
    ASSERT_FALSE(defaultServerSocket().isEmpty()) << "run by the test launcher";
    LogCapture log;
    auto player = SoundPlayer::system();
    player->alert();
    player->play("trash-empty");
    const QStringList lines = soundLines(log);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("Sound bell: ")) << lines[0].toStdString();
    EXPECT_NE(lines[0], "Sound bell: played");
    EXPECT_TRUE(lines[1].startsWith("Sound trash-empty: ")) << lines[1].toStdString();
}

TEST(SoundPlayerTest, PlaysTheThemesEventsThroughTheSoundServer)
{
    ASSERT_FALSE(defaultServerSocket().isEmpty()) << "run by the test launcher";
    PrivateSoundServer server({"module-null-sink sink_name=out"}, defaultServerSocket());
    if (!server.ready)
        GTEST_SKIP() << "no pulseaudio server to run";
    LogCapture log;
    auto player = SoundPlayer::system();
    player->alert();
    player->alert(); // the second play reuses the connection
    player->play("no-such-event-anywhere");
    const QStringList lines = soundLines(log);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Sound bell: played");
    EXPECT_EQ(lines[1], "Sound bell: played");
    EXPECT_TRUE(lines[2].startsWith("Sound no-such-event-anywhere: ")) << lines[2].toStdString();
    EXPECT_NE(lines[2], "Sound no-such-event-anywhere: played");
}
