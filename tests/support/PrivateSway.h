/*
 * Starts sway with a written configuration in a temporary folder and learns its socket name
 * through a file that sway's own startup command leaves there. The constructor blocks until that
 * file appears or the wait runs out, and each early return leaves `display` empty. The destructor
 * ends the process before the folder is removed.
 */
#pragma once
// A private headless sway (a Wayland compositor that offers data control) for one test; `display`
// is the path of its socket, empty when sway is not installed or did not start. sway refuses to
// run with root's rights: as root, the user nobody runs it, in a folder of its own.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

class PrivateSway {
public:
    PrivateSway()
    {
        const QString sway = QStandardPaths::findExecutable("sway");
        if (sway.isEmpty() || !dir_.isValid())
            return;
        const QString root = dir_.path();
        const QString runtime = root + "/runtime";
        QDir().mkpath(runtime);
        QFile config(root + "/config");
        if (!config.open(QIODevice::WriteOnly))
            return;
        // The name is written to env.tmp and then renamed, so the wait below never finds a
        // half-written env file.
        config.write("xwayland disable\nexec sh -c 'printf \"%s\\n\" \"$WAYLAND_DISPLAY\" >\"$HOME/env.tmp\" && mv "
                     "\"$HOME/env.tmp\" \"$HOME/env\"'\n");
        config.close();
        ::chmod(QFile::encodeName(root).constData(), 0711);
        ::chmod(QFile::encodeName(runtime).constData(), 0700);
        QString program = sway;
        QStringList args = {"-c", root + "/config"};
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (!nobody)
                return;
            // These were created by root. Without owning them, nobody could neither write the env
            // file nor make a socket in the runtime folder, which only its owner may enter.
            for (const QString& path : {root, runtime, root + "/config"})
                if (::chown(QFile::encodeName(path).constData(), nobody->pw_uid, nobody->pw_gid) != 0)
                    return;
            program = QStringLiteral("setpriv");
            // setpriv drops the rights and then runs what follows its options: sway with the
            // arguments built above. The group goes by number, taken from nobody's own entry.
            args = QStringList{"--reuid=nobody", QStringLiteral("--regid=%1").arg(nobody->pw_gid), "--clear-groups", sway} + args;
        }
        // Starts out empty rather than as a copy of the test's environment, so a DISPLAY or
        // WAYLAND_DISPLAY of the surrounding session does not reach sway.
        QProcessEnvironment environment;
        environment.insert("PATH", qEnvironmentVariable("PATH"));
        environment.insert("HOME", root);
        environment.insert("XDG_RUNTIME_DIR", runtime);
        environment.insert("WLR_BACKENDS", "headless");
        environment.insert("WLR_RENDERER", "pixman");
        environment.insert("WLR_LIBINPUT_NO_DEVICES", "1");
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(program, args);
        if (!process_.waitForStarted(5000))
            return;
        QFile env(root + "/env");
        // Waits at most 300 × 50 ms, about 15 seconds.
        for (int i = 0; i < 300 && !env.exists() && process_.state() == QProcess::Running; ++i)
            QThread::msleep(50);
        if (!env.open(QIODevice::ReadOnly))
            return;
        const QByteArray name = env.readLine().trimmed();
        // sway reports a bare name, which is relative to its runtime folder: "wayland-1" becomes
        // "<root>/runtime/wayland-1".
        if (!name.isEmpty())
            display = QFile::encodeName(runtime) + "/" + name;
    }
    ~PrivateSway()
    {
        process_.kill();
        process_.waitForFinished(5000);
    }
    PrivateSway(const PrivateSway&) = delete;
    PrivateSway& operator=(const PrivateSway&) = delete;
    QByteArray display;

private:
    QTemporaryDir dir_;
    QProcess process_;
};
