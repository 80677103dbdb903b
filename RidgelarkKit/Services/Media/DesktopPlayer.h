#pragma once
// The desktop-wide now-playing source: what the desktop's current media player plays, and the
// transport commands sent to it: the session bus's media players (MediaPlayers, MPRIS); the cover is published as its address, which the now-playing controller reads.
#include <QMetaType>
#include <QObject>
#include <QString>
#include <memory>

class MediaPlayers;
enum class MediaCommand;
struct PlayerReading;

// One track as the now-playing tile shows it. Times are seconds, -1 when unknown.
struct NowPlaying {
    QString title;
    QString artist;
    bool isPlaying = false;
    bool hasInfo = false; // title or artist is not empty
    double elapsed = -1;
    double duration = -1;

    static NowPlaying from(const QString& title, const QString& artist, bool isPlaying, double elapsed, double duration);
    bool operator==(const NowPlaying&) const = default;
};
Q_DECLARE_METATYPE(NowPlaying)

class DesktopPlayer : public QObject {
    Q_OBJECT
    Q_PROPERTY(NowPlaying nowPlaying READ nowPlaying NOTIFY nowPlayingChanged)
    Q_PROPERTY(QString artworkAddress READ artworkAddress NOTIFY nowPlayingChanged)
public:
    explicit DesktopPlayer(std::shared_ptr<MediaPlayers> players, QObject* parent = nullptr);

    const NowPlaying& nowPlaying() const { return nowPlaying_; }
    // The address of the current track's cover; empty when it has none.
    const QString& artworkAddress() const { return artworkAddress_; }

    // Asks the current player for its track; the answer is published when it arrives (an empty
    // record when no player answers). Several requests may be outstanding; each answer is
    // published as it comes.
    void refresh();
    // Sends play/pause, next or previous to the current player.
    void sendCommand(MediaCommand command);

    // The record of one player's reading.
    static NowPlaying record(const PlayerReading& reading);

signals:
    void nowPlayingChanged();

private:
    std::shared_ptr<MediaPlayers> players_;
    NowPlaying nowPlaying_;
    QString artworkAddress_;
};
