/*
 * Drives MediaController with fake players and a fake cover fetcher, so a test decides what is
 * answered and when. A refresh asks the desktop player and polls the applications, then merges the
 * readings into one active source. That source determines the title shown, where transport
 * commands go and which cover address is tried first. Covers arrive separately through the
 * fetcher, are cached by address and are shown only while their track is current.
 */
#include "Services/Media/MediaController.h"
#include "support/MediaFakes.h"

#include <gtest/gtest.h>

namespace {

// The -1 defaults match the position and length of an empty NowPlaying, so a test can leave both
// out when they do not matter.
PlayerReading reading(const QString& title, const QString& artist, const QString& status, double position = -1,
                      double length = -1, const QString& artUrl = {})
{
    PlayerReading r;
    r.title = title;
    r.artist = artist;
    r.status = status;
    r.position = position;
    r.length = length;
    r.artUrl = artUrl;
    return r;
}

// players and fetcher have to be declared before controller, which is constructed from them. The
// test keeps its own shared pointers to script the answers and count the reads.
struct Fixture {
    std::shared_ptr<FakeMediaPlayers> players = std::make_shared<FakeMediaPlayers>();
    std::shared_ptr<FakeArtworkFetcher> fetcher = std::make_shared<FakeArtworkFetcher>();
    MediaController controller{players, fetcher};

    // One refresh whose desktop answer is already in (the desktop player answers before the merge).
    void refresh()
    {
        controller.refresh();
        // With answerLater set the fakes hold their replies, so they are released here to let the
        // merge finish before the caller checks anything.
        if (players->answerLater)
            players->answerAll();
    }
};

} // namespace

TEST(NowPlayingTest, APlayersReadingBecomesTheRecord)
{
    struct Case {
        PlayerReading in;
        NowPlaying out;
    };
    // Of the two flags, the first is true only for the status "Playing" and the second when there
    // is a title or an artist. An artist alone is enough in the third row; the last row is playing
    // and still has no track.
    const Case cases[] = {
        {reading("Song", "Band", "Playing", 12.5, 200), NowPlaying{"Song", "Band", true, true, 12.5, 200}},
        {reading("Song", "", "Paused"), NowPlaying{"Song", "", false, true, -1, -1}},
        {reading("", "Band", "Stopped", 0, 0), NowPlaying{"", "Band", false, true, 0, 0}},
        {reading("", "", "Playing"), NowPlaying{"", "", true, false, -1, -1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopPlayer::record(c.in), c.out) << c.in.title.toStdString() << "/" << c.in.status.toStdString();
    EXPECT_EQ(NowPlaying{}, (NowPlaying{"", "", false, false, -1, -1}));
}

TEST(MediaControllerTest, MergeOrderPrefersPlayingApplicationsThenTheDesktopThenAnyTrack)
{
    using Source = MediaController::Source;
    const auto none = std::optional<PlayerReading>();
    struct Case {
        const char* name;
        std::optional<PlayerReading> music, spotify, desktop;
        Source source;
        QString title;
        QString sourceName;
    };
    // The order these rows pin down is playing Music, playing Spotify, playing desktop, paused
    // application, then whatever the desktop has. Only the status counts: a playing Music without
    // a title still beats a desktop player with one. A stopped application counts as not there,
    // which leaves the system source with an empty title.
    const Case cases[] = {
        {"music paused, spotify playing", reading("M", "a", "Paused"), reading("S", "b", "Playing"), none,
         Source::spotify, "S", "Spotify"},
        {"both playing: music first", reading("M", "a", "Playing"), reading("S", "b", "Playing"), none, Source::music,
         "M", "Apple Music"},
        {"paused apps lose to a playing desktop player", reading("M", "a", "Paused"), none,
         reading("D", "c", "Playing"), Source::system, "D", ""},
        {"a paused app beats a paused desktop player", none, reading("S", "b", "Paused"), reading("D", "c", "Paused"),
         Source::spotify, "S", "Spotify"},
        {"only the desktop, paused", none, none, reading("D", "c", "Paused"), Source::system, "D", ""},
        {"a playing app without a title still wins", reading("", "", "Playing"), none, reading("D", "c", "Playing"),
         Source::music, "", "Apple Music"},
        {"a stopped app is absent", none, reading("S", "b", "Stopped"), none, Source::system, "", ""},
        {"nothing anywhere", none, none, none, Source::system, "", ""},
    };
    for (const Case& c : cases) {
        Fixture f;
        // An application without a reading is left out of the map altogether, which stands for one
        // that is not answering.
        if (c.music)
            f.players->applications.insert("Music", *c.music);
        if (c.spotify)
            f.players->applications.insert("Spotify", *c.spotify);
        f.players->current = c.desktop;
        f.refresh();
        EXPECT_EQ(f.controller.active(), c.source) << c.name;
        EXPECT_EQ(f.controller.nowPlaying().title, c.title) << c.name;
        EXPECT_EQ(f.controller.sourceName(), c.sourceName) << c.name;
        EXPECT_FALSE(f.controller.pollRunning()) << c.name;
    }
}

TEST(MediaControllerTest, TransportGoesToTheSourceChosenLast)
{
    struct Case {
        std::optional<PlayerReading> spotify;
        QStringList expected;
    };
    // Without Spotify the merge falls back to the system source, so the same three calls go to the
    // current desktop player even though it has no track.
    const Case cases[] = {
        {reading("S", "b", "Playing"), {"Spotify:Previous", "Spotify:PlayPause", "Spotify:Next"}},
        {std::nullopt, {"current:Previous", "current:PlayPause", "current:Next"}},
    };
    for (const Case& c : cases) {
        Fixture f;
        if (c.spotify)
            f.players->applications.insert("Spotify", *c.spotify);
        f.refresh();
        f.controller.previousTrack();
        f.controller.playPause();
        f.controller.nextTrack();
        EXPECT_EQ(f.players->sent, c.expected);
        // Nothing changes locally: the new state shows with the next refresh.
        EXPECT_EQ(f.controller.nowPlaying().isPlaying, c.spotify.has_value());
    }
}

TEST(MediaControllerTest, APollInFlightIsNotStartedAgainButTheDesktopIsAskedEachTime)
{
    Fixture f;
    // Replies are held back, so the first poll is still waiting when the second refresh comes.
    f.players->answerLater = true;
    f.players->applications.insert("Spotify", reading("S", "b", "Playing"));
    f.controller.refresh();
    f.controller.refresh();
    EXPECT_TRUE(f.controller.pollRunning());
    EXPECT_EQ(f.players->currentReads, 2);
    // The applications are asked one after the other. Music has not answered yet, so Spotify has
    // not been asked, and the second refresh adds no read of its own.
    EXPECT_EQ(f.players->applicationReads, 1);
    // This has to cover the Spotify read as well, which is only issued once Music has answered.
    f.players->answerAll();
    EXPECT_FALSE(f.controller.pollRunning());
    EXPECT_EQ(f.controller.nowPlaying().title, "S");
    EXPECT_EQ(f.players->applicationReads, 2) << "Music, then Spotify";
    f.controller.refresh();
    // Replies are held again, so the new poll gets no further than Music: 2 + 1 = 3.
    EXPECT_EQ(f.players->applicationReads, 3);
}

TEST(MediaControllerTest, CoversAreCachedReadOnceAtATimeAndShownOnlyWithTheirTrack)
{
    Fixture f;
    const QString a = "https://covers.example/a.png", b = "file:///music/b.jpg";
    f.players->current = reading("A", "x", "Playing", 1, 10, a);
    f.refresh();
    f.refresh();
    // Two refreshes showed the same address while its read was unanswered, and only the first one
    // fetched.
    EXPECT_EQ(f.fetcher->fetches, 1) << "one read in flight per address";
    EXPECT_FALSE(f.controller.artwork().has_value());

    // The track changes before the cover of A arrives: A's cover is kept but not shown.
    f.players->current = reading("B", "y", "Playing", 1, 10, b);
    f.refresh();
    // A true result means the read of A was still pending: changing the track does not cancel it.
    EXPECT_TRUE(f.fetcher->answer(QUrl(a), QByteArray("cover A")));
    EXPECT_FALSE(f.controller.artwork().has_value());
    EXPECT_TRUE(f.fetcher->answer(QUrl(b), QByteArray("cover B")));
    EXPECT_EQ(f.controller.artwork(), QByteArray("cover B"));

    // Back to A: shown at once from the cache, no new read.
    f.players->current = reading("A", "x", "Playing", 1, 10, a);
    f.refresh();
    EXPECT_EQ(f.controller.artwork(), QByteArray("cover A"));
    // One read for A and one for B; returning to A added none.
    EXPECT_EQ(f.fetcher->fetches, 2);

    // A failed read changes nothing and is tried again on the next showing.
    const QString c = "https://covers.example/c.png";
    f.players->current = reading("C", "z", "Playing", 1, 10, c);
    f.refresh();
    // nullopt plays a failed read. Nothing is cached for the address, and it no longer counts as
    // in flight, so the next refresh may ask again.
    EXPECT_TRUE(f.fetcher->answer(QUrl(c), std::nullopt));
    EXPECT_FALSE(f.controller.artwork().has_value());
    f.refresh();
    // A, B and C once each, plus the second try for C.
    EXPECT_EQ(f.fetcher->fetches, 4);
}

TEST(MediaControllerTest, OnlyWebAndFileCoversAreReadAndAppsFallBackToTheDesktopCover)
{
    struct Case {
        QString appArt;
        QString desktopArt;
        QString expectedRead; // empty: nothing read
    };
    // An application's cover is used when it is an http address or a local file. If it is empty or
    // unusable, as with ftp, the desktop player's cover is tried under the same rules. A file
    // address with a remote host and an https address without a host are refused, and in the last
    // row both candidates fail, so nothing is read.
    const Case cases[] = {
        {"http://covers.example/1.png", "", "http://covers.example/1.png"},
        {"ftp://covers.example/1.png", "file:///d.png", "file:///d.png"},
        {"", "file:///d.png", "file:///d.png"},
        {"data:image/png;base64,AAAA", "", ""},
        {"file://remote-host/share/x.png", "", ""},
        {"https:///no-host.png", "javascript:alert(1)", ""},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.players->applications.insert("Spotify", reading("S", "b", "Playing", 1, 10, c.appArt));
        // Paused, so that the playing Spotify stays the active source and this cover serves only
        // as the fallback.
        f.players->current = reading("D", "d", "Paused", 1, 10, c.desktopArt);
        f.refresh();
        if (c.expectedRead.isEmpty()) {
            EXPECT_EQ(f.fetcher->fetches, 0) << c.appArt.toStdString();
        } else {
            // Has to stop the test on failure, because front() on an empty container is undefined.
            ASSERT_EQ(f.fetcher->pending.size(), 1u) << c.appArt.toStdString();
            EXPECT_EQ(f.fetcher->pending.front().first, QUrl(c.expectedRead));
        }
    }
}

TEST(MediaControllerTest, TheCoverCacheKeepsTheLastThirtyTwo)
{
    Fixture f;
    // Makes cover n current and answers its read at once. For a cached cover no read is pending,
    // so the answer finds nothing to match and its result is ignored.
    auto show = [&f](int n) {
        const QString address = QString("https://covers.example/%1.png").arg(n);
        f.players->current = reading(QString::number(n), "x", "Playing", 1, 10, address);
        f.refresh();
        f.fetcher->answer(QUrl(address), QByteArray::number(n));
    };
    // The inclusive bound shows one cover more than the cache holds. With a size of 32 these are 0
    // to 32, which is 33 covers, so the last one pushes out cover 0.
    for (int n = 0; n <= MediaController::kArtCacheSize; ++n)
        show(n);
    // Later checks compare against this baseline, so they count only the reads caused by the two
    // repeats below.
    const int reads = f.fetcher->fetches;
    show(MediaController::kArtCacheSize); // cached
    EXPECT_EQ(f.fetcher->fetches, reads);
    show(0); // the least recently used one was dropped
    EXPECT_EQ(f.fetcher->fetches, reads + 1);
    // The dropped cover is fetched again and shown, so eviction costs one read and does not block
    // the address.
    EXPECT_EQ(f.controller.artwork(), QByteArray("0"));
}
