/*
 * Chooses the track, source name and cover to show from two applications and the desktop's player.
 * refresh() starts the reads, merge() picks the winner once both applications have answered, and
 * applyApp() or applySystem() publishes it and records where commands go. Covers take a separate
 * path: showArtwork() answers from the cache or starts a read, whose result is shown only if its
 * address is still the wanted one. The address shown now, the cache and the set of running reads
 * are shared between these steps.
 */
#include "Services/Media/MediaController.h"

#include "Platform/Media/ArtworkFetcher.h"
#include "Platform/Media/MediaPlayers.h"

#include <QPointer>
#include <QUrl>

namespace {
const QString kMusic = QStringLiteral("Music");
const QString kSpotify = QStringLiteral("Spotify");
} // namespace

MediaController::MediaController(std::shared_ptr<MediaPlayers> players, std::shared_ptr<ArtworkFetcher> artwork,
                                 QObject* parent)
    : QObject(parent), players_(players), fetcher_(std::move(artwork)), desktopPlayer_(std::move(players))
{
}

MediaController::~MediaController() = default;

std::optional<MediaController::AppTrack> MediaController::appTrack(const std::optional<PlayerReading>& reading)
{
    // A stopped player counts as no answer. One with another status stays an answer even when
    // title and artist are empty; merge() then uses it only while it is playing.
    if (!reading || reading->status == QLatin1String("Stopped"))
        return std::nullopt;
    AppTrack t;
    t.title = reading->title;
    t.artist = reading->artist;
    t.isPlaying = reading->playing();
    t.elapsed = reading->position;
    t.duration = reading->length;
    t.artworkURL = reading->artUrl;
    return t;
}

void MediaController::refresh()
{
    // This answer is not waited for: if it comes after the merge, merge() works with the desktop
    // player's previous record.
    desktopPlayer_.refresh();
    if (inFlight_ || !players_)
        return;
    inFlight_ = true;
    // The two applications one after the other; every read ends (the players' calls time out),
    // so a poll never stays in flight.
    QPointer<MediaController> self(this);
    players_->readApplication(kMusic, [self](std::optional<PlayerReading> music) {
        if (!self)
            return;
        // The first answer is converted now and carried by value into the second callback, since
        // the reading does not outlive this one. The controller may be destroyed between the two,
        // so each callback checks it again.
        self->players_->readApplication(kSpotify, [self, music = appTrack(music)](std::optional<PlayerReading> spotify) {
            if (self)
                self->merge(music, appTrack(spotify));
        });
    });
}

void MediaController::merge(const std::optional<AppTrack>& music, const std::optional<AppTrack>& spotify)
{
    inFlight_ = false;
    struct Answer {
        const AppTrack* track;
        Source source;
    };
    QList<Answer> answers;
    if (music)
        answers.append({&*music, Source::music});
    if (spotify)
        answers.append({&*spotify, Source::spotify});

    // Music is listed first, so it wins when both play. With Music paused and Spotify playing,
    // this loop passes over Music and takes Spotify; with both paused, the later loop takes Music
    // if it has a title or artist.
    for (const Answer& a : answers)
        if (a.track->isPlaying)
            return applyApp(*a.track, a.source);
    if (desktopPlayer_.nowPlaying().isPlaying)
        return applySystem();
    for (const Answer& a : answers)
        if (a.track->hasInfo())
            return applyApp(*a.track, a.source);
    if (desktopPlayer_.nowPlaying().hasInfo)
        return applySystem();

    // With nothing to show, commands fall back to the desktop's player. Clearing the wanted
    // address also keeps a cover that is still loading from appearing beside the empty record.
    active_ = Source::system;
    publish(NowPlaying{}, QString());
    shownArtAddress_.clear();
    setArtwork(std::nullopt);
}

void MediaController::applyApp(const AppTrack& track, Source source)
{
    active_ = source;
    publish(NowPlaying::from(track.title, track.artist, track.isPlaying, track.elapsed, track.duration),
            source == Source::spotify ? QStringLiteral("Spotify") : QStringLiteral("Apple Music"));
    // Without an address of its own, the desktop's current cover (whichever player it belongs to).
    showArtwork(track.artworkURL, desktopPlayer_.artworkAddress());
}

void MediaController::applySystem()
{
    active_ = Source::system;
    publish(desktopPlayer_.nowPlaying(), QString());
    showArtwork(desktopPlayer_.artworkAddress());
}

void MediaController::publish(const NowPlaying& track, const QString& sourceName)
{
    if (nowPlaying_ != track) {
        nowPlaying_ = track;
        emit nowPlayingChanged();
    }
    if (sourceName_ != sourceName) {
        sourceName_ = sourceName;
        emit sourceNameChanged();
    }
}

void MediaController::showArtwork(const QString& address, const QString& fallback)
{
    QString chosen = address;
    // An address the fetcher does not accept is treated like an empty one. The fallback passes the
    // same test below, so an empty or unreadable fallback ends with no cover.
    if (chosen.isEmpty() || !ArtworkFetcher::accepts(QUrl(chosen)))
        chosen = fallback;
    if (chosen.isEmpty() || !ArtworkFetcher::accepts(QUrl(chosen))) {
        shownArtAddress_.clear();
        setArtwork(std::nullopt);
        return;
    }
    // Must be worked out before the wanted address is overwritten. On a repeated refresh it keeps
    // the present cover in place while the same address is read again, for instance after it left
    // the cache.
    const bool sameTrack = chosen == shownArtAddress_;
    shownArtAddress_ = chosen;
    if (const auto it = artCache_.constFind(chosen); it != artCache_.cend()) {
        artOrder_.removeOne(chosen);
        artOrder_.append(chosen);
        setArtwork(*it);
        return;
    }
    // Another track's cover is never shown beside this one while this one loads.
    if (!sameTrack)
        setArtwork(std::nullopt);
    // One read per address at a time. If the track changes from A to B and back while A's cover
    // loads, the first read still delivers it, because A is the wanted address again.
    if (artReads_.contains(chosen) || !fetcher_)
        return;
    // Entered before the fetch, so that even a callback that runs at once finds the address and
    // removes it.
    artReads_.insert(chosen);
    QPointer<MediaController> self(this);
    fetcher_->fetch(QUrl(chosen), [self, chosen](std::optional<QByteArray> bytes) {
        if (!self)
            return;
        // Removed on failure too; otherwise this address would count as being read for good and
        // could not be tried again.
        self->artReads_.remove(chosen);
        if (!bytes) // a failed read changes nothing; the next showing of this track tries again
            return;
        self->remember(chosen, *bytes);
        // A cover that arrives late is shown only with its own track.
        if (self->shownArtAddress_ == chosen)
            self->setArtwork(*bytes);
    });
}

void MediaController::remember(const QString& address, const QByteArray& bytes)
{
    // Removing before appending keeps each address once in the order. A second entry would count
    // twice towards the limit, and dropping the older one would discard a cover used recently.
    artOrder_.removeOne(address);
    artOrder_.append(address);
    artCache_.insert(address, bytes);
    // The 33rd cover makes the order longer than 32, so the entry at the front leaves both
    // containers and 32 remain.
    while (artOrder_.size() > kArtCacheSize)
        artCache_.remove(artOrder_.takeFirst());
}

void MediaController::setArtwork(const std::optional<QByteArray>& bytes)
{
    // No cover and an empty byte array are different values here, so going from one to the other
    // is announced.
    if (artwork_ == bytes)
        return;
    artwork_ = bytes;
    emit artworkChanged();
}

void MediaController::send(MediaCommand command)
{
    switch (active_) {
    case Source::music:
        if (players_)
            players_->sendApplication(kMusic, command);
        break;
    case Source::spotify:
        if (players_)
            players_->sendApplication(kSpotify, command);
        break;
    case Source::system:
        desktopPlayer_.sendCommand(command);
        break;
    }
}

void MediaController::previousTrack()
{
    send(MediaCommand::previous);
}

void MediaController::playPause()
{
    send(MediaCommand::playPause);
}

void MediaController::nextTrack()
{
    send(MediaCommand::next);
}
