#include "Platform/MicrophoneMuteSource.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <QtCore/qtestsupport_core.h>
#include <functional>

namespace {

void spinUntil(const std::function<bool()>& done, int ms = 3000)
{
    QTest::qWaitFor(done, ms);
}

class ScopedPulseServerAddress {
public:
    explicit ScopedPulseServerAddress(const QByteArray& address) : saved_(qgetenv("PULSE_SERVER"))
    {
        qputenv("PULSE_SERVER", address);
    }
    ~ScopedPulseServerAddress()
    {
        if (saved_.isNull())
            qunsetenv("PULSE_SERVER");
        else
            qputenv("PULSE_SERVER", saved_);
    }

private:
    QByteArray saved_;
};

// A throwaway sound server with one silent input, "mic", on a socket of its own.
class PrivateSoundServer {
public:
    PrivateSoundServer()
    {
        const QString server = QStandardPaths::findExecutable("pulseaudio");
        pactl_ = QStandardPaths::findExecutable("pactl");
        if (server.isEmpty() || pactl_.isEmpty() || !dir_.isValid())
            return;
        socket = dir_.filePath("native");
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir_.path());
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("DISPLAY");
        process_.setProcessEnvironment(env);
        process_.start(server, {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                                "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket,
                                "-L", "module-null-source source_name=mic"});
        if (!process_.waitForStarted(3000))
            return;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && !ctl({"info"}))
            QThread::msleep(50);
        ready = ctl({"info"});
    }
    ~PrivateSoundServer()
    {
        process_.kill();
        process_.waitForFinished(3000);
    }
    bool ctl(const QStringList& args)
    {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:" + socket);
        p.setProcessEnvironment(env);
        p.start(pactl_, args);
        return p.waitForFinished(3000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    }
    bool ready = false;
    QString socket;

private:
    QTemporaryDir dir_;
    QString pactl_;
    QProcess process_;
};

} // namespace

TEST(MicrophoneMuteSourceTest, NoSoundServerMeansNoReadingAndNoRetry)
{
    ScopedPulseServerAddress address("unix:/nonexistent/ridgelark-test/native");
    auto source = MicrophoneMuteSource::system();
    int readings = 0;
    source->start([&](bool) { ++readings; });
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(readings, 0);
}

TEST(MicrophoneMuteSourceTest, FollowsTheDefaultInputsMuteFlag)
{
    PrivateSoundServer server;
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
    ASSERT_TRUE(server.ctl({"set-source-mute", "headset", "1"}));
    ASSERT_TRUE(server.ctl({"set-default-source", "headset"}));
    spinUntil([&] { return readings.last(); });
    EXPECT_TRUE(readings.last());
}
