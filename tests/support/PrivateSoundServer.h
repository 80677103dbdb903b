#pragma once
// A throwaway sound server on a socket of its own, for tests of the libpulse and libcanberra
// layers; the object under test is handed its address(). `ready` is false when no pulseaudio
// program is installed or it did not come up.
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

// The server, with the given modules loaded (e.g. "module-null-sink sink_name=out").
class PrivateSoundServer {
public:
    // `socket`: where it listens; empty: a socket in a folder of its own.
    explicit PrivateSoundServer(const QStringList& modules, const QString& socketPath = {}) : modules_(modules)
    {
        server_ = QStandardPaths::findExecutable("pulseaudio");
        pactl_ = QStandardPaths::findExecutable("pactl");
        if (server_.isEmpty() || pactl_.isEmpty() || !dir_.isValid())
            return;
        socket = socketPath.isEmpty() ? dir_.filePath("native") : socketPath;
        ready = launch();
    }
    // The server's address as the sound classes take it.
    QByteArray address() const { return QFile::encodeName("unix:" + socket); }
    // An address where no server listens.
    static QByteArray nowhere() { return "unix:/nonexistent/ridgelark-test/native"; }
    ~PrivateSoundServer() { stop(); }
    // Ends the server (its clients lose their connection) and starts it again on the same socket.
    void stop()
    {
        process_.kill();
        process_.waitForFinished(3000);
        ready = false;
    }
    bool restart()
    {
        stop();
        ready = launch();
        return ready;
    }
    bool ctl(const QStringList& args, QString* output = nullptr)
    {
        QProcess p;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("PULSE_SERVER", "unix:" + socket);
        p.setProcessEnvironment(env);
        p.start(pactl_, args);
        const bool ok = p.waitForFinished(3000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (output)
            *output = QString::fromUtf8(p.readAllStandardOutput());
        return ok;
    }
    bool ready = false;
    QString socket;

private:
    bool launch()
    {
        if (server_.isEmpty())
            return false;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir_.path());
        env.insert("XDG_RUNTIME_DIR", dir_.path());
        env.remove("DBUS_SESSION_BUS_ADDRESS");
        env.remove("DISPLAY");
        process_.setProcessEnvironment(env);
        QStringList args{"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
                         "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + socket};
        for (const QString& module : modules_)
            args << "-L" << module;
        process_.start(server_, args);
        if (!process_.waitForStarted(3000))
            return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && !ctl({"info"}))
            QThread::msleep(50);
        return ctl({"info"});
    }
    QStringList modules_;
    QString server_;
    QTemporaryDir dir_;
    QString pactl_;
    QProcess process_;
};

