/*
 * Runs MediaPlayers against fake MPRIS players on a private bus and checks which player a read
 * picks, what it reports and where commands go. The fixture gives the code under test one
 * connection and each fake player its own, so a player can hang or vanish alone. Tests publish a
 * player, let the bus settle, then read; without settling, a read could run before the client has
 * heard of the change. Reads answer through a callback, which the helpers turn into a plain return
 * value by running the event loop.
 */
#include "Platform/Media/MediaPlayers.h"
#include "support/FakeMprisPlayer.h"
#include "support/PrivateBus.h"

#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace {

struct Read {
    // Kept apart from reading because a finished read may well have no reading.
    bool done = false;
    std::optional<PlayerReading> reading;
};

Read readCurrent(MediaPlayers& players)
{
    Read r;
    players.readCurrent([&r](std::optional<PlayerReading> reading) {
        r.done = true;
        r.reading = std::move(reading);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.done; }, 5000)) << "the read never ended";
    return r;
}

Read readApplication(MediaPlayers& players, const QString& application)
{
    Read r;
    players.readApplication(application, [&r](std::optional<PlayerReading> reading) {
        r.done = true;
        r.reading = std::move(reading);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return r.done; }, 5000)) << "the read never ended";
    return r;
}

// Lets the bus deliver what is under way (signals, name changes).
void settle(QDBusConnection& bus)
{
    // The bus delivers in order, so once this blocking call has its reply, what the bus sent this
    // connection earlier has arrived as well. The wait after it lets the event loop hand those
    // messages out.
    bus.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                            "GetId"));
    QTest::qWait(50);
}

class MediaPlayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here also keeps the test body from running, where players would still be null.
        if (bus.address.isEmpty())
            GTEST_SKIP() << "no dbus-daemon";
        client = bus.connect("mpris-client");
        ASSERT_TRUE(client.isConnected());
        players = MediaPlayers::overBus(client, 300);
    }
    QDBusConnection playerBus(const QString& name)
    {
        QDBusConnection c = bus.connect(name);
        EXPECT_TRUE(c.isConnected());
        return c;
    }

    // Members are destroyed in reverse order, so players goes first, then its connection, and the
    // bus last.
    PrivateBus bus;
    // QDBusConnection has no default constructor, so this holds a placeholder until SetUp assigns
    // the real connection.
    QDBusConnection client{QString()};
    std::unique_ptr<MediaPlayers> players;
};

} // namespace

TEST_F(MediaPlayersTest, ReadsThePlayingPlayerAndFollowsItsChanges)
{
    EXPECT_FALSE(readCurrent(*players).reading.has_value()) << "no player on the bus";

    QDBusConnection busA = playerBus("player-a"), busB = playerBus("player-b");
    // alpha comes first both by name and by publication, so beta can win the first read only
    // through its status.
    FakeMprisPlayer paused(busA, "org.mpris.MediaPlayer2.alpha");
    paused.title = "Paused Song";
    paused.status = "Paused";
    FakeMprisPlayer playing(busB, "org.mpris.MediaPlayer2.beta");
    playing.title = "Playing Song";
    playing.artist = "Band";
    playing.status = "Playing";
    playing.artUrl = "file:///covers/a.png";
    // MPRIS counts in microseconds and the reading in seconds: 200'500'000 becomes 200.5, and the
    // position 75'900'000 becomes 75.9.
    playing.lengthUs = 200'500'000;
    playing.positionUs = 75'900'000;
    ASSERT_TRUE(paused.publish());
    ASSERT_TRUE(playing.publish());
    settle(client);

    Read r = readCurrent(*players);
    ASSERT_TRUE(r.reading.has_value());
    EXPECT_EQ(r.reading->title, "Playing Song");
    EXPECT_EQ(r.reading->artist, "Band");
    EXPECT_EQ(r.reading->album, "Album");
    EXPECT_TRUE(r.reading->playing());
    EXPECT_DOUBLE_EQ(r.reading->length, 200.5);
    EXPECT_DOUBLE_EQ(r.reading->position, 75.9);
    EXPECT_EQ(r.reading->artUrl, "file:///covers/a.png");

    // Commands go to the player chosen by the last read; the player toggles and announces it.
    players->sendCurrent(MediaCommand::playPause);
    players->sendCurrent(MediaCommand::next);
    players->sendCurrent(MediaCommand::previous);
    EXPECT_TRUE(QTest::qWaitFor([&] { return playing.calls.size() == 3; }, 3000));
    EXPECT_EQ(playing.calls, QStringList({"PlayPause", "Next", "Previous"}));
    EXPECT_TRUE(paused.calls.isEmpty());
    settle(client);

    // Both paused now: the one that changed last wins; a new track is seen through its signal.
    r = readCurrent(*players);
    ASSERT_TRUE(r.reading.has_value());
    EXPECT_EQ(r.reading->title, "Playing Song");
    // The PlayPause command sent above brought this about; the test never sets the status itself.
    EXPECT_EQ(r.reading->status, "Paused");
    paused.setTrack("Next Song", "Other Band");
    settle(client);
    r = readCurrent(*players);
    ASSERT_TRUE(r.reading.has_value());
    EXPECT_EQ(r.reading->title, "Next Song");
    EXPECT_EQ(r.reading->artist, "Other Band");

    // A player that leaves is forgotten.
    paused.withdraw();
    settle(client);
    r = readCurrent(*players);
    ASSERT_TRUE(r.reading.has_value());
    EXPECT_EQ(r.reading->title, "Playing Song");
}

TEST_F(MediaPlayersTest, ApplicationsAreAskedByTheirPlayersName)
{
    QDBusConnection spotifyBus = playerBus("spotify");
    FakeMprisPlayer spotify(spotifyBus, "org.mpris.MediaPlayer2.spotify");
    spotify.title = "Song";
    spotify.status = "Playing";
    ASSERT_TRUE(spotify.publish());
    settle(client);

    // Asked for with a capital, while the bus name ends in lower-case "spotify".
    Read r = readApplication(*players, "Spotify");
    ASSERT_TRUE(r.reading.has_value());
    EXPECT_EQ(r.reading->title, "Song");
    EXPECT_FALSE(readApplication(*players, "Music").reading.has_value()) << "no player of that name here";

    players->sendApplication("Spotify", MediaCommand::next);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !spotify.calls.isEmpty(); }, 3000));
    EXPECT_EQ(spotify.calls, QStringList({"Next"}));

    // A stopped application player counts as absent.
    spotify.setStatus("Stopped");
    settle(client);
    EXPECT_FALSE(readApplication(*players, "Spotify").reading.has_value());
}

TEST_F(MediaPlayersTest, APlayerThatNeverAnswersIsAbsentAndHoldsNothingUp)
{
    QDBusConnection hungBus = playerBus("hung");
    FakeMprisPlayer hung(hungBus, "org.mpris.MediaPlayer2.spotify");
    hung.silent = true;
    ASSERT_TRUE(hung.publish());
    settle(client);

    // The second round shows that a player which timed out once neither blocks later reads nor
    // turns up in them.
    for (int round = 0; round < 2; ++round) {
        EXPECT_FALSE(readCurrent(*players).reading.has_value()) << round;
        EXPECT_FALSE(readApplication(*players, "Spotify").reading.has_value()) << round;
    }

    // A good player beside it is read as usual.
    QDBusConnection goodBus = playerBus("good");
    FakeMprisPlayer good(goodBus, "org.mpris.MediaPlayer2.good");
    good.title = "Fine";
    ASSERT_TRUE(good.publish());
    settle(client);
    // Each read gives the players 300 ms; on a busy machine the good one may answer later than
    // that once, so read again until it is there.
    Read r;
    // Each poll starts a new read and waits for it to end, so r holds the latest one when the
    // condition is met.
    ASSERT_TRUE(QTest::qWaitFor([&] { r = readCurrent(*players); return r.reading.has_value(); }, 20000));
    EXPECT_EQ(r.reading->title, "Fine");
}

TEST_F(MediaPlayersTest, APlayerVanishingWhileAskedIsAbsent)
{
    QDBusConnection playerConnection = playerBus("vanishing");
    auto player = std::make_unique<FakeMprisPlayer>(playerConnection, "org.mpris.MediaPlayer2.vanishing");
    player->title = "Going";
    player->status = "Playing";
    ASSERT_TRUE(player->publish());
    settle(client);
    player->holdPosition = true;

    Read r;
    // Called directly because the readCurrent helper returns only when the read has ended, and
    // this test must act in the middle of it.
    players->readCurrent([&r](std::optional<PlayerReading> reading) {
        r.done = true;
        r.reading = std::move(reading);
    });
    // Once the position has been asked for, the read is known to be waiting on this player.
    // Removing it earlier would only test a player that is absent from the start.
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->positionAsked; }, 3000));
    player.reset();
    QDBusConnection::disconnectFromBus("vanishing");
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.done; }, 3000));
    EXPECT_FALSE(r.reading.has_value());
    settle(client);
    EXPECT_FALSE(readCurrent(*players).reading.has_value()) << "the player is gone";
}
