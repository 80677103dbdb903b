/*
 * Answers what a media player on the D-Bus session bus is playing, and sends it play/pause, next
 * and previous. The first call that needs the player list subscribes to the bus signals, then
 * lists the bus names and fetches each player's properties; calls made meanwhile wait in a queue
 * until every fetch has ended. From then on the signals keep the table of players current, and a
 * reading costs one bus call, for the position. Replies come back through the event loop, so each
 * reply handler looks its player up again by name.
 */
#include "Platform/Media/MediaPlayers.h"

#include "Platform/Freedesktop/SessionBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <cmath>
#include <deque>

namespace {

const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kBus = QStringLiteral("org.freedesktop.DBus");

// A map nested in a D-Bus variant arrives still marshalled as a QDBusArgument, where toMap() would
// give an empty map, so that case is demarshalled with qdbus_cast first.
QVariantMap toMap(const QVariant& value)
{
    const QVariant v = SessionBus::unwrap(value);
    if (v.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QVariantMap>(v.value<QDBusArgument>());
    return v.toMap();
}

QStringList toStrings(const QVariant& value)
{
    const QVariant v = SessionBus::unwrap(value);
    if (v.userType() == qMetaTypeId<QDBusArgument>())
        return qdbus_cast<QStringList>(v.value<QDBusArgument>());
    // A player that sends one plain string where a list is expected still counts, as a list of
    // one.
    if (v.typeId() == QMetaType::QString)
        return {v.toString()};
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    return {};
}

QString toText(const QVariant& value)
{
    // Anything but a real string gives an empty text; toString() alone would also turn numbers
    // into text.
    const QVariant v = SessionBus::unwrap(value);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// A time in microseconds as seconds; -1 for anything that is not a finite, non-negative number.
double microseconds(const QVariant& value)
{
    const QVariant v = SessionBus::unwrap(value);
    switch (v.typeId()) {
    case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Int: case QMetaType::UInt:
    case QMetaType::Double: case QMetaType::Short: case QMetaType::UShort: case QMetaType::UChar: {
        const double us = v.toDouble();
        return std::isfinite(us) && us >= 0 ? us / 1e6 : -1;
    }
    default:
        return -1;
    }
}

void applyMetadata(PlayerReading& reading, const QVariantMap& metadata)
{
    // Every track field is overwritten, so nothing of the previous track stays behind when the new
    // metadata lacks a key.
    reading.title = toText(metadata.value(QStringLiteral("xesam:title")));
    reading.artist = toStrings(metadata.value(QStringLiteral("xesam:artist"))).join(QStringLiteral(", "));
    reading.album = toText(metadata.value(QStringLiteral("xesam:album")));
    reading.length = metadata.contains(QStringLiteral("mpris:length"))
        ? microseconds(metadata.value(QStringLiteral("mpris:length"))) : -1;
    reading.artUrl = toText(metadata.value(QStringLiteral("mpris:artUrl")));
}

// Applies the player properties found in `values`; true when any of them was there.
bool applyProperties(PlayerReading& reading, const QVariantMap& values)
{
    // Keys that are absent leave the reading as it was, since a change signal may carry only part
    // of the properties.
    bool any = false;
    if (values.contains(QStringLiteral("Metadata"))) {
        applyMetadata(reading, toMap(values.value(QStringLiteral("Metadata"))));
        any = true;
    }
    if (values.contains(QStringLiteral("PlaybackStatus"))) {
        reading.status = toText(values.value(QStringLiteral("PlaybackStatus")));
        any = true;
    }
    return any;
}

// Errors that mean the player is gone or did not answer, as opposed to one that answered without
// a position.
bool meansAbsent(const QDBusMessage& reply)
{
    static const QStringList absent = {
        QStringLiteral("org.freedesktop.DBus.Error.NoReply"),
        QStringLiteral("org.freedesktop.DBus.Error.Timeout"),
        QStringLiteral("org.freedesktop.DBus.Error.TimedOut"),
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
        QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
    };
    // An error outside this list, such as one for an unsupported property, still came from a live
    // player: readPlayer() then answers with the position unknown instead of dropping the player.
    return reply.type() != QDBusMessage::ReplyMessage && absent.contains(reply.errorName());
}

// QDBusConnection connects signals to slots by their signature text, which takes a QObject with a
// meta-object. This one filters the signals and passes them to the std::function members that
// MprisPlayers sets.
class Listener : public QObject {
    Q_OBJECT
public:
    std::function<void(const QString&, const QString&)> ownerChanged;
    std::function<void(const QString&, const QVariantMap&, const QStringList&)> propertiesChanged;

public slots:
    void nameOwnerChanged(const QString& name, const QString&, const QString& newOwner)
    {
        // The signal comes for every name on the bus, so other names are dropped here. An empty
        // new owner means that the name has left the bus.
        if (name.startsWith(kPrefix) && ownerChanged)
            ownerChanged(name, newOwner);
    }
    void playerPropertiesChanged(const QString& interface, const QVariantMap& values, const QStringList& invalidated,
                                 const QDBusMessage& message)
    {
        // The same signal also reports other interfaces on this path; only the player interface
        // matters. For a received signal message.service() is the sender's unique name, not its
        // well-known one.
        if (interface == kPlayerInterface && propertiesChanged)
            propertiesChanged(message.service(), values, invalidated);
    }
};

class MprisPlayers final : public MediaPlayers {
public:
    MprisPlayers(std::optional<QDBusConnection> bus, int timeoutMs) : bus_(std::move(bus)), timeoutMs_(timeoutMs)
    {
        listener_.ownerChanged = [this](const QString& name, const QString& owner) { ownerChanged(name, owner); };
        listener_.propertiesChanged = [this](const QString& sender, const QVariantMap& values, const QStringList& invalidated) {
            propertiesChanged(sender, values, invalidated);
        };
    }

    ~MprisPlayers() override
    {
        // subscribed_ is set only once a connection was found, so bus_ holds a value here.
        if (subscribed_) {
            bus_->disconnect(kBus, QStringLiteral("/org/freedesktop/DBus"), kBus, QStringLiteral("NameOwnerChanged"),
                             &listener_, SLOT(nameOwnerChanged(QString, QString, QString)));
            bus_->disconnect(QString(), kPath, kProperties, QStringLiteral("PropertiesChanged"), &listener_,
                             SLOT(playerPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
        }
    }

    void readCurrent(Answer done) override
    {
        whenReady([this, done = std::move(done)] {
            const Player* chosen = current();
            // Remembered so that sendCurrent() reaches the player whose reading was shown, even if
            // another one has become current since. With no player it is cleared.
            chosenName_ = chosen ? chosen->name : QString();
            if (!chosen)
                done(std::nullopt);
            else
                readPlayer(chosen->name, done);
        });
    }

    void readApplication(const QString& application, Answer done) override
    {
        // An application without a player is answered at once, without starting the bus
        // connection.
        const QString name = busName(application);
        if (name.isEmpty()) {
            done(std::nullopt);
            return;
        }
        whenReady([this, name, done = std::move(done)] {
            const auto it = players_.constFind(name);
            // A player that is known but silent or stopped gives no reading here, whereas
            // readCurrent() can still choose a stopped one.
            if (it == players_.cend() || !it->answered || it->reading.status == QLatin1String("Stopped"))
                done(std::nullopt);
            else
                readPlayer(name, done);
        });
    }

    void sendCurrent(MediaCommand command) override
    {
        // No need to wait for the list: a name is chosen only after it was read. The lookup drops
        // the command when that player has left since.
        if (!chosenName_.isEmpty() && players_.contains(chosenName_))
            send(chosenName_, command);
    }

    void sendApplication(const QString& application, MediaCommand command) override
    {
        const QString name = busName(application);
        if (name.isEmpty())
            return;
        whenReady([this, name, command] {
            if (players_.contains(name))
                send(name, command);
        });
    }

private:
    struct Player {
        QString name;  // the well-known name, org.mpris.MediaPlayer2.<player>
        // Signals carry this unique name as their sender, so it is what ties a change to its
        // player.
        QString owner; // the connection that owns it (its unique name)
        PlayerReading reading; // everything but the position
        quint64 changed = 0;   // when its track or state last changed (a serial number)
        // While false, current() passes the player over and readApplication() gives nothing for
        // it.
        bool answered = false; // it answered us (or announced itself) since it last failed to
    };

    // The playing player that changed last, else the player that changed last.
    const Player* current() const
    {
        const Player* best = nullptr;
        for (const Player& p : players_) {
            if (!p.answered)
                continue;
            // Playing beats not playing, and among equals the higher serial wins. With A paused at
            // 7, B playing at 3 and C playing at 5, C is chosen whatever order the hash yields
            // them in.
            if (!best || (p.reading.playing() && !best->reading.playing()) ||
                (p.reading.playing() == best->reading.playing() && p.changed > best->changed))
                best = &p;
        }
        return best;
    }

    bool connected()
    {
        // The session bus is looked up once at most, and not at all when a connection was given to
        // the constructor.
        if (!bus_ && !lookedForBus_) {
            lookedForBus_ = true;
            bus_ = SessionBus::connection();
        }
        return bus_ && bus_->isConnected();
    }

    // Runs `work` once the player list has been read (at once when it has).
    void whenReady(std::function<void()> work)
    {
        if (ready_) {
            work();
            return;
        }
        waiting_.push_back(std::move(work));
        // Only the first caller starts the discovery; later ones just join the queue.
        if (started_)
            return;
        started_ = true;
        // Without a bus the queued work runs against an empty player list, so reads answer nullopt
        // and commands do nothing.
        if (!connected()) {
            becomeReady();
            return;
        }
        // Subscribing comes before listing, so a player that appears between the two is still
        // noticed.
        subscribed_ = true;
        bus_->connect(kBus, QStringLiteral("/org/freedesktop/DBus"), kBus, QStringLiteral("NameOwnerChanged"),
                      &listener_, SLOT(nameOwnerChanged(QString, QString, QString)));
        // From any sender on the players' path: naming each player would need its owner first.
        bus_->connect(QString(), kPath, kProperties, QStringLiteral("PropertiesChanged"), &listener_,
                      SLOT(playerPropertiesChanged(QString, QVariantMap, QStringList, QDBusMessage)));
        auto list = QDBusMessage::createMethodCall(kBus, QStringLiteral("/org/freedesktop/DBus"), kBus,
                                                   QStringLiteral("ListNames"));
        // A failed ListNames leaves the list empty, and the waiting work runs all the same.
        ask(list, [this](const QDBusMessage& reply) {
            QStringList names;
            if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
                names = reply.arguments().constFirst().toStringList();
            for (const QString& name : std::as_const(names))
                if (name.startsWith(kPrefix)) {
                    // Replies arrive through the event loop, never inside this loop, so the count
                    // is complete before the first one lowers it. With two players it goes to 2,
                    // then 1, then 0, and only the last reply makes the list ready. A player that
                    // times out counts down too.
                    ++discovering_;
                    fetch(name, [this] {
                        if (--discovering_ == 0)
                            becomeReady();
                    });
                }
            // No player was found, so no fetch will finish and call becomeReady().
            if (discovering_ == 0)
                becomeReady();
        });
    }

    void becomeReady()
    {
        if (ready_)
            return;
        // Set before the work runs, so that work which calls back into this object runs at once
        // instead of joining a queue nobody empties again.
        ready_ = true;
        // Moved into a local first, so the loop does not walk a container that the work could
        // reach.
        auto waiting = std::move(waiting_);
        for (auto& work : waiting)
            work();
    }

    // Reads every player property of `name` afresh.
    void fetch(const QString& name, std::function<void()> finished = {})
    {
        auto call = QDBusMessage::createMethodCall(name, kPath, kProperties, QStringLiteral("GetAll"));
        call << kPlayerInterface;
        // Without this the bus could launch a player that is not running, just because it was
        // asked about.
        call.setAutoStartService(false);
        // The entry is made before the call goes out, and the reply handler never creates one. A
        // player removed in the meantime therefore stays removed when its late reply comes in.
        Player& player = players_[name];
        player.name = name;
        ask(call, [this, name, finished](const QDBusMessage& reply) {
            auto it = players_.find(name);
            if (it != players_.end()) {
                if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
                    // A reply's service is the unique name of the connection that sent it, which
                    // propertiesChanged() compares with later senders.
                    it->owner = reply.service();
                    applyProperties(it->reading, toMap(reply.arguments().constFirst()));
                    it->answered = true;
                    // At startup the serials follow the order of the replies, so among players in
                    // the same state the last to reply counts as the latest.
                    it->changed = ++serial_;
                } else {
                    // The old reading is kept, but the player is not chosen until a fetch succeeds
                    // or a change signal arrives.
                    it->answered = false;
                }
            }
            if (finished)
                finished();
        });
    }

    void ownerChanged(const QString& name, const QString& owner)
    {
        if (owner.isEmpty()) {
            players_.remove(name);
            return;
        }
        // Recorded before the fetch, so that change signals arriving ahead of its reply already
        // find their player.
        players_[name].owner = owner;
        fetch(name);
    }

    void propertiesChanged(const QString& sender, const QVariantMap& values, const QStringList& invalidated)
    {
        // Names are collected and fetched after the loop, because fetch() accesses players_ by a
        // non-const lookup while this loop would still be iterating over it.
        QStringList refetch;
        for (Player& p : players_) {
            // The search goes on after a match, since one connection may own several player names.
            if (p.owner != sender)
                continue;
            const bool changed = applyProperties(p.reading, values);
            // An invalidated property is named without its new value, so the player has to be
            // asked; the reply then sets the serial and the answered flag.
            if (invalidated.contains(QStringLiteral("Metadata")) || invalidated.contains(QStringLiteral("PlaybackStatus")))
                refetch << p.name;
            else if (changed) {
                p.answered = true;
                p.changed = ++serial_;
            }
        }
        for (const QString& name : std::as_const(refetch))
            fetch(name);
    }

    // Asks `name` for its position and answers with its reading then; absent when it is gone or
    // does not answer in time.
    void readPlayer(const QString& name, const Answer& done)
    {
        auto call = QDBusMessage::createMethodCall(name, kPath, kProperties, QStringLiteral("Get"));
        call << kPlayerInterface << QStringLiteral("Position");
        call.setAutoStartService(false);
        ask(call, [this, name, done](const QDBusMessage& reply) {
            auto it = players_.find(name);
            if (it == players_.end()) { // it left while we asked
                done(std::nullopt);
                return;
            }
            if (meansAbsent(reply)) {
                // Takes a silent player out of the choice, so the next readCurrent() moves on to
                // another instead of waiting for this one again.
                it->answered = false;
                done(std::nullopt);
                return;
            }
            // The stored reading is copied at reply time, so it includes changes signalled while
            // the call was under way. The position goes only into the copy, as it would be out of
            // date in the table.
            PlayerReading reading = it->reading;
            reading.position = reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
                ? microseconds(reply.arguments().constFirst()) : -1;
            done(reading);
        });
    }

    void send(const QString& name, MediaCommand command)
    {
        const QString method = command == MediaCommand::playPause ? QStringLiteral("PlayPause")
            : command == MediaCommand::next                       ? QStringLiteral("Next")
                                                                  : QStringLiteral("Previous");
        auto call = QDBusMessage::createMethodCall(name, kPath, kPlayerInterface, method);
        call.setAutoStartService(false);
        // The reply is ignored; a command that fails is neither reported nor repeated.
        ask(call, [](const QDBusMessage&) {});
    }

    // Needs bus_ to hold a value. That is so for every caller, because players enter the table
    // only after connected() has succeeded.
    void ask(const QDBusMessage& call, std::function<void(const QDBusMessage&)> answered)
    {
        // The watcher belongs to `context_`, so no answer arrives after this object is gone.
        auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call, timeoutMs_), &context_);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                         [answered = std::move(answered)](QDBusPendingCallWatcher* w) {
                             // The watcher is still emitting its signal here, so it is deleted
                             // later, and its reply can be read on the next line.
                             w->deleteLater();
                             answered(w->reply());
                         });
    }

    std::optional<QDBusConnection> bus_;
    int timeoutMs_;
    bool lookedForBus_ = false;
    bool started_ = false;
    bool subscribed_ = false;
    bool ready_ = false;
    int discovering_ = 0;
    // Grows by one with each recorded change, which orders changes without relying on a clock.
    quint64 serial_ = 0;
    QHash<QString, Player> players_;
    QString chosenName_;
    std::deque<std::function<void()>> waiting_;
    // Declared after the player table and the queue, so it is destroyed before them and takes its
    // pending watchers along.
    QObject context_;
    Listener listener_;
};

} // namespace

// The match is exact and case-sensitive: "Spotify" gives org.mpris.MediaPlayer2.spotify, any other
// text an empty string, which callers take as no player.
QString MediaPlayers::busName(const QString& application)
{
    // Only players that announce themselves on the session bus have one; "Music" has no player of
    // that name on this desktop.
    if (application == QLatin1String("Spotify"))
        return kPrefix + QStringLiteral("spotify");
    return {};
}

std::unique_ptr<MediaPlayers> MediaPlayers::system()
{
    // No connection is passed, so the session bus is looked up on first use; replies may take 500
    // ms.
    return std::make_unique<MprisPlayers>(std::nullopt, 500);
}

std::unique_ptr<MediaPlayers> MediaPlayers::overBus(const QDBusConnection& bus, int timeoutMs)
{
    return std::make_unique<MprisPlayers>(bus, timeoutMs);
}

#include "MediaPlayers.moc"
