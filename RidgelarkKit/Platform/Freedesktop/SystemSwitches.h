#pragma once
// The desktop switches the system toggles act on: keeping the display awake, the dark colour
// scheme, the mute of the sound output and the trash. Every answer arrives later on the main
// thread, through a callback that runs only while its `context` object lives; nothing is
// connected before the first call.
#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class Launcher;

class SystemSwitches {
public:
    // nullopt: the state could not be read.
    using Reading = std::function<void(std::optional<bool>)>;
    using Done = std::function<void(bool ok)>;
    // The cookie of a held inhibition, or nullopt when none could be taken.
    using Held = std::function<void(std::optional<quint32>)>;

    virtual ~SystemSwitches() = default;

    // Asks the screen saver not to blank the display, naming the reason.
    virtual void holdDisplayAwake(const QString& reason, QObject* context, Held held) = 0;
    virtual void releaseDisplay(quint32 cookie) = 0;

    // Whether the desktop has a dark-scheme setting this program can write.
    virtual bool darkModeWritable() = 0;
    virtual void readDarkMode(QObject* context, Reading reading) = 0;
    virtual void setDarkMode(bool dark, QObject* context, Done done) = 0;

    virtual void readMuted(QObject* context, Reading reading) = 0;
    virtual void setMuted(bool muted, QObject* context, Done done) = 0;

    // Empties the user's trash; `done` says whether it is empty now.
    virtual void emptyTrash(QObject* context, Done done) = 0;

    // The screen saver and the settings portal on the session bus, GSettings for the colour
    // scheme (its gsettings tool started through `launcher`), the sound server through libpulse
    // (at `soundServer`, empty: the default one, whose socket is `defaultSocket`, see
    // SoundServerConnection::defaultSocket) and the home trash.
    static std::unique_ptr<SystemSwitches> system(std::shared_ptr<Launcher> launcher, const QByteArray& soundServer = {},
                                                  const QString& defaultSocket = {});
    // The same with the screen saver and the portal on a given bus.
    static std::unique_ptr<SystemSwitches> overBus(const QDBusConnection& bus, std::shared_ptr<Launcher> launcher);
};
