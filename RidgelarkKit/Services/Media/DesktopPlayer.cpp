/*
 * Holds the latest track and cover address reported by the desktop's current player and passes
 * commands on to it. refresh() asks for a reading, and its callback replaces both values together
 * before one signal announces them.
 */
#include "Services/Media/DesktopPlayer.h"

#include "Platform/Media/MediaPlayers.h"

#include <QPointer>

NowPlaying NowPlaying::from(const QString& title, const QString& artist, bool isPlaying, double elapsed, double duration)
{
    NowPlaying n;
    n.title = title;
    n.artist = artist;
    n.isPlaying = isPlaying;
    n.hasInfo = !title.isEmpty() || !artist.isEmpty();
    n.elapsed = elapsed;
    n.duration = duration;
    return n;
}

DesktopPlayer::DesktopPlayer(std::shared_ptr<MediaPlayers> players, QObject* parent)
    : QObject(parent), players_(std::move(players))
{
}

NowPlaying DesktopPlayer::record(const PlayerReading& reading)
{
    return NowPlaying::from(reading.title, reading.artist, reading.playing(), reading.position, reading.length);
}

void DesktopPlayer::refresh()
{
    if (!players_)
        return;
    // The answer may arrive after this object is gone; the guarded pointer is then null and the
    // answer is dropped.
    QPointer<DesktopPlayer> self(this);
    players_->readCurrent([self](std::optional<PlayerReading> reading) {
        if (!self)
            return;
        const NowPlaying next = reading ? record(*reading) : NowPlaying{};
        const QString address = reading ? reading->artUrl : QString();
        // The comparison includes the elapsed time, so a reading that differs only in position is
        // still published.
        if (next == self->nowPlaying_ && address == self->artworkAddress_)
            return;
        self->nowPlaying_ = next;
        self->artworkAddress_ = address;
        emit self->nowPlayingChanged();
    });
}

void DesktopPlayer::sendCommand(MediaCommand command)
{
    if (players_)
        players_->sendCurrent(command);
}
