#pragma once
// The desktop's media players, as the session bus publishes them (MPRIS): what the current player
// plays and the transport commands. The player list and each player's track and state follow the
// players' own signals (a player appearing, leaving or changing), so nothing is polled; only the
// playback position is asked for when a reading is wanted.
//
// Every call on the bus has a short time-out: a player that does not answer counts as absent for
// that reading and never holds up a later one.
#include <QDBusConnection>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct PlayerReading {
    QString title;
    QString artist;  // several artists joined with ", "
    QString album;
    QString status;  // "Playing", "Paused", "Stopped" (or whatever the player says)
    double position = -1; // seconds; -1 when unknown
    double length = -1;   // seconds; -1 when unknown
    QString artUrl;       // the cover's address as the player gave it; empty when none

    bool playing() const { return status == QLatin1String("Playing"); }
    bool operator==(const PlayerReading&) const = default;
};

enum class MediaCommand { playPause, next, previous };

class MediaPlayers {
public:
    using Answer = std::function<void(std::optional<PlayerReading>)>;
    virtual ~MediaPlayers() = default;

    // The desktop's current player: the one that is playing, else the one whose state changed
    // last. `done` runs once on the main thread with its reading, or nullopt when there is no
    // player or it did not answer; never after this object is destroyed.
    virtual void readCurrent(Answer done) = 0;
    // The player of one application by the application's name ("Spotify"), the same way; nullopt
    // when the application has no player on this desktop, is not running or has stopped.
    virtual void readApplication(const QString& application, Answer done) = 0;
    // Sends a command to the player the last readCurrent() chose (nothing when none).
    virtual void sendCurrent(MediaCommand command) = 0;
    // Sends a command to an application's player (nothing when it has none).
    virtual void sendApplication(const QString& application, MediaCommand command) = 0;

    // The bus name of an application's player, or an empty string when it has none here.
    static QString busName(const QString& application);

    // The players on the user's session bus; nothing is connected before the first call.
    static std::unique_ptr<MediaPlayers> system();
    // The same over a given connection, with a reply time-out in milliseconds.
    static std::unique_ptr<MediaPlayers> overBus(const QDBusConnection& bus, int timeoutMs = 500);
};
