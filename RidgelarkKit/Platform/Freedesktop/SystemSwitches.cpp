#include "Platform/Freedesktop/SystemSwitches.h"

#include "Platform/Process/Launcher.h"
#include "Platform/Process/Environment.h"
#include "Platform/Freedesktop/GioLibrary.h"
#include "Platform/Core/Log.h"
#include "Platform/Sound/PulseLibrary.h"
#include "Platform/Sound/SoundServer.h"
#include "Platform/Freedesktop/PortalSettings.h"
#include "Platform/Freedesktop/SessionBus.h"
#include "Platform/Freedesktop/Trash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <mutex>
#include <sys/stat.h>

namespace {

const Logger& togglesLog()
{
    static const Logger log(QStringLiteral("Toggles"));
    return log;
}

// Runs `work` on a worker thread and hands its result to `deliver` on the main thread, provided
// `context` still lives then.
template <typename Result>
void inBackground(QObject* context, std::function<Result()> work, std::function<void(Result)> deliver)
{
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([guard, work = std::move(work), deliver = std::move(deliver)]() mutable {
        Result result = work();
        QObject* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [guard, result, deliver = std::move(deliver)] {
                if (guard)
                    deliver(result);
            },
            Qt::QueuedConnection);
    });
}

// One short connection to the sound server on the calling (worker) thread: reads the default
// output's mute flag, after setting it first when `set` holds a value. nullopt when there is no
// server, no output or no answer within two seconds. The server's `socket` (empty when unknown)
// not being there means no server: nothing is loaded then.
std::optional<bool> pulseOutputMute(const QByteArray& serverAddress, const QString& socket, std::optional<bool> set)
{
    struct Op {
        std::optional<bool> muted;
        bool done = false;
        bool setOk = true;
    } op;
    if (SoundServerConnection::knownAbsent(socket))
        return std::nullopt;
    if (!pulseLibrary())
        return std::nullopt;
    pa_mainloop* loop = pulse().pa_mainloop_new();
    if (!loop)
        return std::nullopt;
    pa_context* context = pulse().pa_context_new(pulse().pa_mainloop_get_api(loop), "Ridgelark");
    std::optional<bool> result;
    if (context && pulse().pa_context_connect(context, serverAddress.isEmpty() ? nullptr : serverAddress.constData(),
                                              PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        QElapsedTimer clock;
        clock.start();
        const auto spin = [&](const std::function<bool()>& until) {
            while (!until() && clock.elapsed() < 2000) {
                if (pulse().pa_mainloop_prepare(loop, 100 * 1000) < 0 || pulse().pa_mainloop_poll(loop) < 0
                    || pulse().pa_mainloop_dispatch(loop) < 0)
                    return false;
            }
            return until();
        };
        const auto ready = [&] {
            const pa_context_state_t s = pulse().pa_context_get_state(context);
            return s == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(s);
        };
        if (spin(ready) && pulse().pa_context_get_state(context) == PA_CONTEXT_READY) {
            if (set) {
                op.done = false;
                pa_operation* o = pulse().pa_context_set_sink_mute_by_name(
                    context, "@DEFAULT_SINK@", *set ? 1 : 0,
                    [](pa_context*, int success, void* data) {
                        auto* me = static_cast<Op*>(data);
                        me->setOk = success != 0;
                        me->done = true;
                    },
                    &op);
                if (o)
                    pulse().pa_operation_unref(o);
                if (!o || !spin([&] { return op.done; }))
                    op.setOk = false;
            }
            if (op.setOk) {
                op.done = false;
                pa_operation* o = pulse().pa_context_get_sink_info_by_name(
                    context, "@DEFAULT_SINK@",
                    [](pa_context*, const pa_sink_info* info, int eol, void* data) {
                        auto* me = static_cast<Op*>(data);
                        if (eol != 0) {
                            me->done = true;
                            return;
                        }
                        if (info)
                            me->muted = info->mute != 0;
                    },
                    &op);
                if (o)
                    pulse().pa_operation_unref(o);
                if (o && spin([&] { return op.done; }))
                    result = op.muted;
            }
        }
        pulse().pa_context_disconnect(context);
    }
    if (context)
        pulse().pa_context_unref(context);
    pulse().pa_mainloop_free(loop);
    // A failed write reports no reading, so the caller knows the state did not change.
    if (set && !op.setOk)
        return std::nullopt;
    return result;
}

// The desktop interface settings, when GIO is there and the schema is installed and knows the
// colour scheme.
GSettings* interfaceSettings()
{
    static GSettings* settings = [] () -> GSettings* {
        const GioLibrary* gio = gioLibrary();
        if (!gio)
            return nullptr;
        GSettingsSchemaSource* source = gio->g_settings_schema_source_get_default();
        if (!source)
            return nullptr;
        GSettingsSchema* schema = gio->g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE);
        if (!schema)
            return nullptr;
        const bool known = gio->g_settings_schema_has_key(schema, "color-scheme");
        gio->g_settings_schema_unref(schema);
        return known ? gio->g_settings_new("org.gnome.desktop.interface") : nullptr;
    }();
    return settings;
}

// The colour scheme is read and written through the desktop's gsettings tool where there is one:
// a short process of its own loads GIO and the settings backend (some 2 MiB that would otherwise
// stay in the program for one key); without the tool, GIO is loaded here.
QString settingsTool(const Launcher& launcher)
{
    return launcher.findProgram(QStringLiteral("gsettings"));
}

ChildProcessResult runSettingsTool(Launcher& launcher, const QString& tool, const QStringList& arguments)
{
    return launcher.run(tool, QStringList{arguments.front(), QStringLiteral("org.gnome.desktop.interface"),
                                          QStringLiteral("color-scheme")} + arguments.mid(1));
}

// Whether the schema is installed and knows the colour scheme.
bool settingsKnowScheme(Launcher& launcher)
{
    static const bool known = [&launcher] {
        const QString tool = settingsTool(launcher);
        return tool.isEmpty() ? interfaceSettings() != nullptr
                              : runSettingsTool(launcher, tool, {QStringLiteral("range")}).succeeded();
    }();
    return known;
}

// What the tool's answer depends on, as the files it reads: the stores of the settings backends
// (dconf's user and system databases, the keyfile backend's file) and the compiled schemas, each
// as its device, inode, size and times. Empty where that cannot be told: a backend or a dconf
// profile of its own chosen through the environment.
QByteArray settingsStamp(const QProcessEnvironment& env)
{
    const QString backend = env.value(QStringLiteral("GSETTINGS_BACKEND"));
    if ((!backend.isEmpty() && backend != QLatin1String("dconf") && backend != QLatin1String("keyfile") &&
         backend != QLatin1String("memory")) ||
        env.contains(QStringLiteral("DCONF_PROFILE")))
        return {};
    const auto absolute = [](const QString& path) { return !path.isEmpty() && QDir::isAbsolutePath(path); };
    const QString home = env.value(QStringLiteral("HOME"), QDir::homePath());
    QString config = env.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (!absolute(config))
        config = home + QStringLiteral("/.config");
    QString dataHome = env.value(QStringLiteral("XDG_DATA_HOME"));
    if (!absolute(dataHome))
        dataHome = home + QStringLiteral("/.local/share");
    Environment dataDirs;
    dataDirs.insert(QStringLiteral("XDG_DATA_DIRS"), env.value(QStringLiteral("XDG_DATA_DIRS")));
    const QString systemDatabases = QStringLiteral("/etc/dconf/db");
    QStringList files = {config + QStringLiteral("/dconf/user"), config + QStringLiteral("/glib-2.0/settings/keyfile"),
                         QStringLiteral("/etc/dconf/profile/user"), systemDatabases};
    for (const QString& name : QDir(systemDatabases).entryList(QDir::Files | QDir::Hidden | QDir::System))
        files << systemDatabases + QLatin1Char('/') + name;
    for (const QString& dir : env.value(QStringLiteral("GSETTINGS_SCHEMA_DIR")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        files << dir + QStringLiteral("/gschemas.compiled");
    for (const QString& dir : QStringList{dataHome} + dataDirs.systemDataFolders())
        files << dir + QStringLiteral("/glib-2.0/schemas/gschemas.compiled");
    QByteArray stamp;
    for (const QString& file : files) {
        struct stat st {};
        const QByteArray path = QFile::encodeName(file);
        stamp += path;
        if (::stat(path.constData(), &st) != 0) {
            stamp += ":-;";
            continue;
        }
        for (const qint64 n : {qint64(st.st_dev), qint64(st.st_ino), qint64(st.st_size), qint64(st.st_mtim.tv_sec),
                               qint64(st.st_mtim.tv_nsec), qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec)})
            stamp += ':' + QByteArray::number(n);
        stamp += ';';
    }
    return stamp;
}

// The tool's last answer and what it depended on: a tile that comes on screen again reads the
// colour scheme without starting the tool (a process that loads GIO and the settings backend, a
// few milliseconds each time) while none of those files changed. A write of ours forgets it.
struct SchemeReading {
    std::mutex mutex;
    QByteArray stamp;
    bool dark = false;
};

SchemeReading& lastSchemeReading()
{
    static SchemeReading reading;
    return reading;
}

// Blocks: run it off the main thread.
std::optional<bool> settingsDark(Launcher& launcher)
{
    if (const QString tool = settingsTool(launcher); !tool.isEmpty()) {
        SchemeReading& last = lastSchemeReading();
        // Taken before the tool reads: a change meanwhile shows at the next reading.
        const QByteArray stamp = settingsStamp(launcher.childEnvironment());
        {
            std::lock_guard lock(last.mutex);
            if (!stamp.isEmpty() && stamp == last.stamp)
                return last.dark;
        }
        const ChildProcessResult r = runSettingsTool(launcher, tool, {QStringLiteral("get")});
        if (!r.succeeded())
            return std::nullopt;
        // The value is the last line (the settings backend may warn before it).
        const bool dark = r.output.trimmed().split('\n').constLast().trimmed() == "'prefer-dark'";
        std::lock_guard lock(last.mutex);
        last.stamp = stamp;
        last.dark = dark;
        return dark;
    }
    GSettings* settings = interfaceSettings();
    if (!settings)
        return std::nullopt;
    gchar* scheme = gioLibrary()->g_settings_get_string(settings, "color-scheme");
    const bool dark = scheme && g_strcmp0(scheme, "prefer-dark") == 0;
    g_free(scheme);
    return dark;
}

// Blocks: run it off the main thread.
bool setSettingsDark(Launcher& launcher, bool dark)
{
    const char* value = dark ? "prefer-dark" : "default";
    if (const QString tool = settingsTool(launcher); !tool.isEmpty()) {
        const auto forget = [] {
            SchemeReading& last = lastSchemeReading();
            std::lock_guard lock(last.mutex);
            last.stamp.clear();
        };
        // Forgotten before and after: the settings service may store the new value after the
        // tool returns, and a reading meanwhile must not stand for it.
        forget();
        const bool ok = runSettingsTool(launcher, tool, {QStringLiteral("set"), QString::fromLatin1(value)}).succeeded();
        forget();
        return ok;
    }
    GSettings* settings = interfaceSettings();
    if (!settings)
        return false;
    const GioLibrary* gio = gioLibrary(); // loaded: the settings came from it
    const bool ok = gio->g_settings_set_string(settings, "color-scheme", value);
    gio->g_settings_sync();
    return ok;
}

class DesktopSystemSwitches final : public SystemSwitches {
public:
    DesktopSystemSwitches(std::function<std::optional<QDBusConnection>()> bus, std::shared_ptr<Launcher> launcher,
                          QByteArray soundServer, const QString& defaultSocket = {})
        : bus_(std::move(bus)), launcher_(std::move(launcher)), soundServer_(std::move(soundServer)),
          soundSocket_(SoundServerConnection::serverSocket(soundServer_, defaultSocket))
    {
    }

    void holdDisplayAwake(const QString& reason, QObject* context, Held held) override
    {
        auto bus = bus_();
        if (!bus) {
            later(context, [held] { held(std::nullopt); });
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("Inhibit"));
        call << QStringLiteral("Ridgelark") << reason;
        watch(bus->asyncCall(call, 5000), context, [held](const QDBusMessage& reply) {
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                held(reply.arguments().first().toUInt());
            else {
                togglesLog().error(QStringLiteral("The screen saver did not take the inhibition: %1").arg(reply.errorMessage()));
                held(std::nullopt);
            }
        });
    }

    void releaseDisplay(quint32 cookie) override
    {
        auto bus = bus_();
        if (!bus)
            return;
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("/org/freedesktop/ScreenSaver"),
            QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("UnInhibit"));
        call << cookie;
        bus->asyncCall(call, 5000);
    }

    bool darkModeWritable() override { return settingsKnowScheme(*launcher_); }

    void readDarkMode(QObject* context, Reading reading) override
    {
        auto bus = bus_();
        if (!bus) {
            inBackground<std::optional<bool>>(context, readSetting(), std::move(reading));
            return;
        }
        const QDBusMessage call = PortalSettings::readCall(QStringLiteral("org.freedesktop.appearance"),
                                                           QStringLiteral("color-scheme"), true);
        watch(bus->asyncCall(call, 3000), context, [context, reading, read = readSetting()](const QDBusMessage& reply) {
            // 1 prefers dark, 2 prefers light, 0 states no wish.
            bool ok = false;
            const uint scheme = PortalSettings::readValue(reply).toUInt(&ok);
            if (ok) {
                reading(scheme == 1);
                return;
            }
            inBackground<std::optional<bool>>(context, read, reading); // no portal: the setting itself
        });
    }

    void setDarkMode(bool dark, QObject* context, Done done) override
    {
        inBackground<bool>(context, [dark, launcher = launcher_] { return setSettingsDark(*launcher, dark); },
                           std::move(done));
    }

    void readMuted(QObject* context, Reading reading) override
    {
        inBackground<std::optional<bool>>(context, [server = soundServer_, socket = soundSocket_] {
            return pulseOutputMute(server, socket, std::nullopt);
        }, std::move(reading));
    }

    void setMuted(bool muted, QObject* context, Done done) override
    {
        inBackground<bool>(context, [server = soundServer_, socket = soundSocket_, muted] {
            return pulseOutputMute(server, socket, muted) == muted;
        }, std::move(done));
    }

    void emptyTrash(QObject* context, Done done) override
    {
        const QString root = Trash::homeTrash();
        inBackground<bool>(
            context,
            [root] {
                QString error;
                const bool ok = Trash::empty(root, &error);
                if (!ok)
                    togglesLog().error(QStringLiteral("Emptying the trash failed: %1").arg(error));
                return ok;
            },
            std::move(done));
    }

private:
    std::function<std::optional<QDBusConnection>()> bus_;
    const std::shared_ptr<Launcher> launcher_;
    const QByteArray soundServer_;
    const QString soundSocket_; // the server's local socket; empty when unknown

    // Reads the colour scheme's setting; blocks: run it off the main thread.
    std::function<std::optional<bool>()> readSetting() const
    {
        return [launcher = launcher_] { return settingsDark(*launcher); };
    }

    static void later(QObject* context, std::function<void()> fn)
    {
        QMetaObject::invokeMethod(context, std::move(fn), Qt::QueuedConnection);
    }

    static void watch(const QDBusPendingCall& pending, QObject* context, std::function<void(const QDBusMessage&)> fn)
    {
        auto* watcher = new QDBusPendingCallWatcher(pending, context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, fn] {
            watcher->deleteLater();
            fn(watcher->reply());
        });
    }
};

} // namespace

std::unique_ptr<SystemSwitches> SystemSwitches::system(std::shared_ptr<Launcher> launcher, const QByteArray& soundServer,
                                                       const QString& defaultSocket)
{
    return std::make_unique<DesktopSystemSwitches>([] { return SessionBus::connection(); }, std::move(launcher),
                                                   soundServer, defaultSocket);
}

std::unique_ptr<SystemSwitches> SystemSwitches::overBus(const QDBusConnection& bus, std::shared_ptr<Launcher> launcher)
{
    return std::make_unique<DesktopSystemSwitches>([bus]() -> std::optional<QDBusConnection> {
        if (!bus.isConnected())
            return std::nullopt;
        return bus;
    }, std::move(launcher), QByteArray());
}
