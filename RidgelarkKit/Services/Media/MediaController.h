#pragma once
// What the now-playing tile shows: the track of one of three sources, chosen anew on every
// refresh, with the source's name and the cover image. The sources are the players of two
// applications ("Music", "Spotify"), asked one after the other, and the desktop's current player
// (DesktopPlayer). A playing application wins, then a playing desktop player, then an
// application with a track, then the desktop player with a track. Transport commands go to the
// source chosen last.
//
// The controller has no timer: the tile calls refresh() when it appears and on every tick.
#include "Services/Media/DesktopPlayer.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

class ArtworkFetcher;
enum class MediaCommand;
class MediaPlayers;
struct PlayerReading;

class MediaController : public QObject {
    Q_OBJECT
    Q_PROPERTY(NowPlaying nowPlaying READ nowPlaying NOTIFY nowPlayingChanged)
    Q_PROPERTY(QByteArray artwork READ artworkBytes NOTIFY artworkChanged)
    Q_PROPERTY(QString sourceName READ sourceName NOTIFY sourceNameChanged)
public:
    enum class Source { music, spotify, system };
    // Covers kept in memory, the least recently used dropped first.
    static constexpr int kArtCacheSize = 32;

    // One application's answer.
    struct AppTrack {
        QString title;
        QString artist;
        bool isPlaying = false;
        double elapsed = -1;
        double duration = -1;
        QString artworkURL; // empty when none
        bool hasInfo() const { return !title.isEmpty() || !artist.isEmpty(); }
    };

    MediaController(std::shared_ptr<MediaPlayers> players, std::shared_ptr<ArtworkFetcher> artwork,
                    QObject* parent = nullptr);
    ~MediaController() override;

    const NowPlaying& nowPlaying() const { return nowPlaying_; }
    // The encoded cover of the chosen track; nullopt when there is none (yet).
    const std::optional<QByteArray>& artwork() const { return artwork_; }
    QByteArray artworkBytes() const { return artwork_.value_or(QByteArray()); }
    // "Apple Music", "Spotify", or "" for the desktop's player.
    const QString& sourceName() const { return sourceName_; }
    Source active() const { return active_; }
    bool pollRunning() const { return inFlight_; }
    DesktopPlayer& desktopPlayer() { return desktopPlayer_; }

    // Asks the desktop player afresh and, unless a poll of the applications is still running,
    // polls them and then merges.
    void refresh();
    void previousTrack();
    void playPause();
    void nextTrack();

    // An application's answer read from its player's reading (a stopped player is absent).
    static std::optional<AppTrack> appTrack(const std::optional<PlayerReading>& reading);

signals:
    void nowPlayingChanged();
    void artworkChanged();
    void sourceNameChanged();

private:
    void merge(const std::optional<AppTrack>& music, const std::optional<AppTrack>& spotify);
    void applyApp(const AppTrack& track, Source source);
    void applySystem();
    void publish(const NowPlaying& track, const QString& sourceName);
    // Shows the cover at `address` (or at `fallback` when `address` is not one that can be read).
    void showArtwork(const QString& address, const QString& fallback = QString());
    void setArtwork(const std::optional<QByteArray>& bytes);
    void remember(const QString& address, const QByteArray& bytes);
    void send(MediaCommand command);

    std::shared_ptr<MediaPlayers> players_;
    std::shared_ptr<ArtworkFetcher> fetcher_;
    DesktopPlayer desktopPlayer_;
    NowPlaying nowPlaying_;
    std::optional<QByteArray> artwork_;
    QString sourceName_;
    Source active_ = Source::system;
    bool inFlight_ = false;
    QString shownArtAddress_; // the cover address of the track shown now
    QHash<QString, QByteArray> artCache_;
    QList<QString> artOrder_; // least recently used first
    QSet<QString> artReads_;  // addresses being read
};
