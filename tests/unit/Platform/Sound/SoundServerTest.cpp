#include "Platform/Sound/MicrophoneMuteSource.h"
#include "Platform/Sound/OutputVolumeSource.h"
#include "Platform/Sound/SoundServer.h"
#include "support/PrivateSoundServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace {

struct VolumeFollower {
    std::shared_ptr<SoundServerConnection> server;
    std::unique_ptr<OutputVolumeSource> source;
    QList<VolumeReading> readings;
    explicit VolumeFollower(const QByteArray& address)
        : server(std::make_shared<SoundServerConnection>(address)), source(OutputVolumeSource::system(server))
    {
        source->start([this](VolumeReading r) {
            EXPECT_EQ(QThread::currentThread(), qApp->thread());
            readings << r;
        });
    }
    bool waitFor(qsizetype count, int ms = 3000)
    {
        return QTest::qWaitFor([&] { return readings.size() >= count; }, ms);
    }
};

} // namespace

TEST(SoundServerTest, RetryWaitsDoubleUpToAMinute)
{
    const std::pair<int, double> table[] = {{1, 1}, {2, 2}, {3, 4}, {6, 32}, {7, 60}, {40, 60}, {0, 1}};
    for (auto [failures, seconds] : table)
        EXPECT_DOUBLE_EQ(SoundServerConnection::retryDelay(failures), seconds) << failures;
}

TEST(SoundServerTest, TheDefaultServersSocketComesFromTheVariables)
{
    EXPECT_EQ(SoundServerConnection::defaultSocket("", "/run/user/7"), "/run/user/7/pulse/native");
    EXPECT_EQ(SoundServerConnection::defaultSocket("unix:/tmp/s/native", "/run/user/7"), "/tmp/s/native");
    EXPECT_EQ(SoundServerConnection::defaultSocket("/tmp/s/native", ""), "/tmp/s/native");
    EXPECT_EQ(SoundServerConnection::defaultSocket("tcp:box:4713", "/run/user/7"), "");
    EXPECT_EQ(SoundServerConnection::defaultSocket("", ""), "");
}

// With no server running the connection tries no more: it waits for the server's socket to
// appear (its folder made first, as a server starting in the runtime folder does) and then
// connects at once.
TEST(SoundServerTest, WithoutAServerItWaitsForTheSocketInsteadOfTryingAgain)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QString socket = runtime.filePath("pulse/native");
    VolumeFollower f(QFile::encodeName("unix:" + socket));
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.server->watchingForServer(); }, 3000));
    // Past the first retries a timer would have made (after 1 and 2 s).
    QTest::qWait(3500);
    EXPECT_EQ(f.server->tries(), 1);
    EXPECT_TRUE(f.server->watchingForServer());

    ASSERT_TRUE(QDir(runtime.path()).mkdir("pulse"));
    PrivateSoundServer server({"module-null-sink sink_name=out"}, socket);
    if (!server.ready)
        GTEST_SKIP() << "no pulseaudio server to run";
    ASSERT_TRUE(f.waitFor(1, 5000)) << "not connected once the socket appeared";
    EXPECT_TRUE(f.readings.first().initial);
    EXPECT_EQ(f.server->tries(), 2);
}

TEST(SoundServerTest, VolumeOfTheDefaultOutputAndOnlyWhenItChanges)
{
    PrivateSoundServer server({"module-null-sink sink_name=out", "module-null-sink sink_name=phones"});
    if (!server.ready)
        GTEST_SKIP() << "no pulseaudio server to run";
    ASSERT_TRUE(server.ctl({"set-default-sink", "out"}));
    ASSERT_TRUE(server.ctl({"set-sink-volume", "phones", "30%"}));
    VolumeFollower f(server.address());
    ASSERT_TRUE(f.waitFor(1));
    EXPECT_EQ(f.readings.first(), (VolumeReading{1.0f, true}));

    ASSERT_TRUE(server.ctl({"set-sink-volume", "@DEFAULT_SINK@", "50%"}));
    ASSERT_TRUE(f.waitFor(2));
    EXPECT_EQ(f.readings.last(), (VolumeReading{0.5f, false}));

    // Other changes of the sink (mute, the volume of another output) send nothing.
    ASSERT_TRUE(server.ctl({"set-sink-mute", "out", "1"}));
    ASSERT_TRUE(server.ctl({"set-sink-volume", "phones", "35%"}));
    QTest::qWait(300);
    EXPECT_EQ(f.readings.size(), 2);

    // A new default output with another volume is a change.
    ASSERT_TRUE(server.ctl({"set-default-sink", "phones"}));
    ASSERT_TRUE(f.waitFor(3));
    EXPECT_EQ(f.readings.last().volume, 0.35f);
    EXPECT_FALSE(f.readings.last().initial);

    // The server keeps a volume in 65536ths: read back, it is the whole percent that was set.
    for (int percent : {70, 57, 33, 29}) {
        ASSERT_TRUE(server.ctl({"set-sink-volume", "@DEFAULT_SINK@", QString::number(percent) + "%"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.readings.last().volume != 0.35f; }, 3000));
        EXPECT_EQ(f.readings.last().volume, float(percent) / 100.0f) << percent;
        ASSERT_TRUE(server.ctl({"set-sink-volume", "@DEFAULT_SINK@", "35%"}));
        ASSERT_TRUE(QTest::qWaitFor([&] { return f.readings.last().volume == 0.35f; }, 3000));
    }
}

TEST(SoundServerTest, MuteAndVolumeShareOneConnectionThatComesBackAfterTheServer)
{
    PrivateSoundServer server({"module-null-sink sink_name=out", "module-null-source source_name=mic"});
    if (!server.ready)
        GTEST_SKIP() << "no pulseaudio server to run";
    VolumeFollower f(server.address());
    auto mute = MicrophoneMuteSource::system(f.server);
    QList<bool> muted;
    mute->start([&](bool m) { muted << m; });
    ASSERT_TRUE(f.waitFor(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !muted.isEmpty(); }, 3000));
    QString clients;
    ASSERT_TRUE(server.ctl({"list", "clients"}, &clients));
    EXPECT_EQ(clients.count("application.name = \"Ridgelark\""), 1) << clients.toStdString();

    // The server goes away and comes back: both follow again, on one new connection, and the
    // first volume is again the one found on connecting.
    ASSERT_TRUE(server.restart());
    ASSERT_TRUE(f.waitFor(2, 5000));
    EXPECT_TRUE(f.readings.last().initial);
    ASSERT_TRUE(QTest::qWaitFor([&] { return muted.size() >= 2; }, 3000));
    ASSERT_TRUE(server.ctl({"list", "clients"}, &clients));
    EXPECT_EQ(clients.count("application.name = \"Ridgelark\""), 1);
    ASSERT_TRUE(server.ctl({"set-source-mute", "mic", "1"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return muted.last(); }, 3000));
}

TEST(SoundServerTest, AFollowerThatLeavesHearsNothingMore)
{
    PrivateSoundServer server({"module-null-sink sink_name=out"});
    if (!server.ready)
        GTEST_SKIP() << "no pulseaudio server to run";
    auto connection = std::make_shared<SoundServerConnection>(server.address());
    auto kept = OutputVolumeSource::system(connection);
    QList<VolumeReading> readings;
    kept->start([&](VolumeReading r) { readings << r; });
    for (int i = 0; i < 5; ++i) {
        // Joining and leaving while questions are in flight must not reach a source that is gone.
        auto passing = OutputVolumeSource::system(connection);
        passing->start([](VolumeReading) {});
        ASSERT_TRUE(server.ctl({"set-sink-volume", "out", QString::number(40 + i) + "%"}));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !readings.isEmpty() && readings.last().volume > 0.435f; }, 3000));
}
