#pragma once
// Every program the panel starts goes through one launcher: the user's shortcut scripts, the
// applications of desktop entries, the handler of a folder or file it opens, the web helper, the
// tools it runs to their end (tar, cp, gsettings) and the new version it replaces itself with
// after an update. Each child gets the session's environment: the variables the program was
// started with, read before it set any for itself (Qt's platform and the Wayland switch it picks
// for its own windows, App/SessionPlatform), less the start-up notification addressed to the
// program's own start (DESKTOP_STARTUP_ID, XDG_ACTIVATION_TOKEN). Nothing the program sets in its
// own environment reaches a child.
//
// Programs are started directly with their argument list: no shell reads the arguments. Every
// start may be asked for from any thread.
#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/Environment.h"

#include <QIODevice>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QProcess;

class Launcher {
public:
    // The ways a program is started.
    enum class Kind {
        detached,     // runs on by itself (a script, a file's handler)
        toEnd,        // runs to its end, its output read (tar, cp, gsettings)
        attached,     // a child the caller talks to over its standard input and output (the web helper)
        desktopEntry, // the application of a desktop entry, as the desktop's library starts it
        replacement,  // replaces this process (the same process id)
    };

    // Builds the environment children get from the session's variables `session` (the process's
    // as the program started, Environment::process() read where it starts).
    explicit Launcher(const Environment& session);
    virtual ~Launcher() = default;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    // The variables every child gets.
    const QProcessEnvironment& childEnvironment() const { return child_; }
    // The executable `name` on the session's PATH (else on /usr/local/bin, /usr/bin, /bin); empty
    // when there is none.
    QString findProgram(const QString& name) const;

    // Starts `program` (a path) with `arguments` in `folder` (empty: this process's folder) and
    // does not wait for it; false when it could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments, const QString& folder = {}) = 0;
    // Runs `program` with `arguments` to its end and hands back what it printed (standard output
    // and standard error in one pipe; standard input is this process's). While it waits, `stop`
    // (when given) is asked a few times a second; once it says yes, the program is killed and the
    // result says `stopped`.
    virtual ChildProcessResult run(const QString& program, const QStringList& arguments,
                                   const std::function<bool()>& stop = {}) = 0;
    // Starts the program and arguments set on `process`, opened with `mode`; its outcome comes
    // through the process's signals as for QProcess::start.
    virtual void start(QProcess& process, QIODevice::OpenMode mode) = 0;
    // Launches the application of the desktop entry file at `path` (its Exec line expanded by the
    // desktop's library, with Terminal=, D-Bus activation and start-up notification); false with
    // the reason in `error` when it could not.
    virtual bool launchEntry(const QString& path, QString* error) = 0;
    // Replaces this process with `program`, started with `arguments`. Returns only when that
    // failed, with the reason in `error`.
    virtual bool replace(const QString& program, const QStringList& arguments, QString* error) = 0;

    // Starts programs for real, with the environment built from `session`.
    static std::shared_ptr<Launcher> system(const Environment& session);

private:
    QProcessEnvironment child_;
};
