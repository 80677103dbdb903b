#pragma once
// Launchers for tests. FakeLauncher records every start (what, how, where and with which
// variables) instead of starting anything, unless `startForReal` is set: then the programs run,
// with the same environment, through the real launcher. Starts may come from any thread.
// processLauncher() is the real launcher with the test process's own variables (see
// tests/unit/main.cpp), for tests whose programs must run: the web helper, tar and cp.
#include "Platform/Process/Launcher.h"

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <mutex>

class FakeLauncher final : public Launcher {
public:
    struct Start {
        Kind kind = Kind::detached;
        QString program; // a desktop entry's file for Kind::desktopEntry
        QStringList arguments;
        QString folder;
        QProcessEnvironment environment;
    };

    explicit FakeLauncher(const Environment& session = {}) : Launcher(session), real_(Launcher::system(session)) {}

    // Whether the recorded programs are also started for real.
    bool startForReal = false;
    // What a recorded start answers when nothing is started for real.
    bool succeeds = true;

    QList<Start> starts() const
    {
        std::lock_guard lock(mutex_);
        return starts_;
    }

    bool startDetached(const QString& program, const QStringList& arguments, const QString& folder) override
    {
        record({Kind::detached, program, arguments, folder, childEnvironment()});
        return startForReal ? real_->startDetached(program, arguments, folder) : succeeds;
    }
    ChildProcessResult run(const QString& program, const QStringList& arguments,
                           const std::function<bool()>& stop) override
    {
        record({Kind::toEnd, program, arguments, {}, childEnvironment()});
        if (startForReal)
            return real_->run(program, arguments, stop);
        ChildProcessResult result;
        result.started = succeeds;
        result.exitStatus = succeeds ? 0 : -1;
        result.startError = succeeds ? QString() : QStringLiteral("not started");
        return result;
    }
    void start(QProcess& process, QIODevice::OpenMode mode) override
    {
        record({Kind::attached, process.program(), process.arguments(), process.workingDirectory(), childEnvironment()});
        if (startForReal)
            real_->start(process, mode);
    }
    bool launchEntry(const QString& path, QString* error) override
    {
        record({Kind::desktopEntry, path, {}, {}, childEnvironment()});
        if (startForReal)
            return real_->launchEntry(path, error);
        if (!succeeds && error)
            *error = QStringLiteral("not started");
        return succeeds;
    }
    bool replace(const QString& program, const QStringList& arguments, QString* error) override
    {
        record({Kind::replacement, program, arguments, {}, childEnvironment()});
        if (!succeeds && error)
            *error = QStringLiteral("not replaced");
        return succeeds; // never replaces the test
    }

private:
    void record(Start start)
    {
        std::lock_guard lock(mutex_);
        starts_.append(std::move(start));
    }

    std::shared_ptr<Launcher> real_;
    mutable std::mutex mutex_;
    QList<Start> starts_;
};

inline std::shared_ptr<Launcher> processLauncher()
{
    static const std::shared_ptr<Launcher> launcher = Launcher::system(Environment::process());
    return launcher;
}
