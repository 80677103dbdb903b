/*
 * Starts other programs by four routes: QProcess, the desktop library, execve, and a QProcess the
 * caller supplies. The base constructor builds one environment from the session's variables, and
 * each route reads it through childEnvironment(), so a change there reaches them all. QProcess and
 * execve take that environment whole, while the desktop library's launch context has to be edited
 * variable by variable until it matches. Failures come back as a return value, an error text or a
 * result field.
 */
#include "Platform/Process/Launcher.h"

#include "Platform/Freedesktop/GioLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// Variables addressed to the program's own start: its start-up notification is over once its
// windows are up, and a child that took them would end or claim another program's.
constexpr const char* kOwnStartVariables[] = {"DESKTOP_STARTUP_ID", "XDG_ACTIVATION_TOKEN"};

class SystemLauncher final : public Launcher {
public:
    using Launcher::Launcher;

    bool startDetached(const QString& program, const QStringList& arguments, const QString& folder) override
    {
        QProcess process;
        prepare(process, program, arguments);
        process.setWorkingDirectory(folder);
        // The child is not tied to this QProcess object, which goes out of scope on return while
        // the program runs on.
        return process.startDetached();
    }

    ChildProcessResult run(const QString& program, const QStringList& arguments,
                           const std::function<bool()>& stop) override
    {
        ChildProcessResult result;
        QProcess process;
        prepare(process, program, arguments);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.setInputChannelMode(QProcess::ForwardedInputChannel);
        process.start();
        // Waits without a limit for the start to succeed or fail. After a failure only startError
        // is filled in here, so callers check `started` before reading the exit status or output.
        if (!process.waitForStarted(-1)) {
            result.startError = process.errorString();
            return result;
        }
        result.started = true;
        // QProcess keeps reading the pipe while it waits, so a large output never blocks the child.
        if (!stop) {
            process.waitForFinished(-1);
        } else {
            // waitForFinished() returns false on a timeout and also when the process has already
            // ended, so the state check is what ends the loop in the second case. With 50 ms a
            // round, stop() is asked at most about 20 times a second, on the calling thread.
            while (!process.waitForFinished(50) && process.state() != QProcess::NotRunning) {
                if (stop()) {
                    result.stopped = true;
                    process.kill();
                    // The kill is only a request, so this waits for the actual end; the output and
                    // exit status read below are then final.
                    process.waitForFinished(-1);
                    break;
                }
            }
        }
        result.output = process.readAll();
        result.crashed = process.exitStatus() == QProcess::CrashExit;
        // The exit code means nothing after a crash, hence -1. A program killed through stop()
        // normally ends here too, with both `stopped` and `crashed` set.
        result.exitStatus = result.crashed ? -1 : process.exitCode();
        return result;
    }

    void start(QProcess& process, QIODevice::OpenMode mode) override
    {
        process.setProcessEnvironment(childEnvironment());
        process.start(mode);
    }

    bool launchEntry(const QString& path, QString* error) override
    {
        const GioLibrary* gio = gobjectLibrary() ? gioLibrary() : nullptr;
        if (!gio) {
            setError(error, QStringLiteral("the desktop library is not available"));
            return false;
        }
        GObjectRef<GDesktopAppInfo> info(gio->g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()));
        if (!info.p) {
            setError(error, QStringLiteral("it is no readable application entry"));
            return false;
        }
        GObjectRef<GAppLaunchContext> context(gio->g_app_launch_context_new());
        // The context starts from this process's variables: those the session lacks go, the
        // session's are put back.
        const QProcessEnvironment& wanted = childEnvironment();
        if (gchar** current = gio->g_app_launch_context_get_environment(context.p)) {
            for (gchar** entry = current; *entry; ++entry) {
                const char* equals = std::strchr(*entry, '=');
                // An entry reads NAME=value: for "LANG=C" the sign is at offset 4, which gives
                // "LANG". An entry with no sign is taken whole as the name.
                const QByteArray name = equals ? QByteArray(*entry, int(equals - *entry)) : QByteArray(*entry);
                if (!wanted.contains(QString::fromLocal8Bit(name)))
                    gio->g_app_launch_context_unsetenv(context.p, name.constData());
            }
            // The list is a copy owned by the caller, so it is freed here together with its
            // strings.
            g_strfreev(current);
        }
        for (const QString& name : wanted.keys())
            gio->g_app_launch_context_setenv(context.p, QFile::encodeName(name).constData(),
                                             QFile::encodeName(wanted.value(name)).constData());
        GError* failure = nullptr;
        const bool ok = gio->g_app_info_launch(reinterpret_cast<GAppInfo*>(info.p), nullptr, context.p, &failure);
        if (!ok) {
            setError(error, failure ? QString::fromUtf8(failure->message) : QStringLiteral("the launch failed"));
            g_clear_error(&failure);
        }
        return ok;
    }

    // execve does not search PATH, so `program` has to be a path, such as findProgram() returns.
    bool replace(const QString& program, const QStringList& arguments, QString* error) override
    {
        std::vector<QByteArray> storage;
        storage.push_back(QFile::encodeName(program));
        for (const QString& a : arguments)
            storage.push_back(QFile::encodeName(a));
        std::vector<char*> argv;
        // Pointers are taken only once `storage` is complete, and it must outlive the call.
        // "/bin/tar" with "-c" gives {"/bin/tar", "-c", nullptr}; execve finds the end of both
        // arrays by that null.
        for (QByteArray& s : storage)
            argv.push_back(s.data());
        argv.push_back(nullptr);
        std::vector<QByteArray> variables;
        for (const QString& entry : childEnvironment().toStringList())
            variables.push_back(QFile::encodeName(entry));
        std::vector<char*> envp;
        for (QByteArray& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        ::execve(storage.front().constData(), argv.data(), envp.data());
        // Reached only when execve failed, since on success this code no longer exists in the
        // process.
        setError(error, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }

private:
    void prepare(QProcess& process, const QString& program, const QStringList& arguments) const
    {
        process.setProgram(program);
        process.setArguments(arguments);
        process.setProcessEnvironment(childEnvironment());
    }

    static void setError(QString* error, const QString& text)
    {
        if (error)
            *error = text;
    }
};

} // namespace

Launcher::Launcher(const Environment& session) : child_(session.variables())
{
    for (const char* name : kOwnStartVariables)
        child_.remove(QString::fromLatin1(name));
}

QString Launcher::findProgram(const QString& name) const
{
    // Empty parts are dropped, so "/usr/bin::/bin" searches two folders and never the current one,
    // which an empty part traditionally means.
    QStringList folders = child_.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (folders.isEmpty())
        folders = {QStringLiteral("/usr/local/bin"), QStringLiteral("/usr/bin"), QStringLiteral("/bin")};
    return QStandardPaths::findExecutable(name, folders);
}

std::shared_ptr<Launcher> Launcher::system(const Environment& session)
{
    return std::make_shared<SystemLauncher>(session);
}
