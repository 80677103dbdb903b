#pragma once
// A media player on a session bus, answering the player interface the way desktop players do:
// its properties (GetAll, Get), PlayPause / Next / Previous, and PropertiesChanged when its track
// or state changes. It can also misbehave: never answer at all, or hold back the position.
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>
#include <optional>

class FakeMprisPlayer : public QDBusVirtualObject {
public:
    static constexpr const char* kPath = "/org/mpris/MediaPlayer2";
    static constexpr const char* kInterface = "org.mpris.MediaPlayer2.Player";

    FakeMprisPlayer(QDBusConnection bus, QString name) : bus_(std::move(bus)), name_(std::move(name)) {}
    ~FakeMprisPlayer() override { withdraw(); }

    // Puts the player on the bus under its name.
    bool publish()
    {
        return bus_.registerVirtualObject(QLatin1String(kPath), this) && bus_.registerService(name_);
    }
    void withdraw()
    {
        bus_.unregisterService(name_);
        bus_.unregisterObject(QLatin1String(kPath));
    }

    QString title, artist = QStringLiteral("Nobody"), artUrl;
    QString status = QStringLiteral("Paused");
    qlonglong lengthUs = 180'000'000, positionUs = 42'000'000;
    bool silent = false;        // answers nothing at all
    bool holdPosition = false;  // answers everything but the position
    bool positionAsked = false; // a position question came (and, with holdPosition, waits)
    QStringList calls;          // the commands received, in order

    // Changes the track or the state and announces it as a player does.
    void setTrack(const QString& newTitle, const QString& newArtist)
    {
        title = newTitle;
        artist = newArtist;
        announce({{QStringLiteral("Metadata"), metadata()}});
    }
    void setStatus(const QString& newStatus)
    {
        status = newStatus;
        announce({{QStringLiteral("PlaybackStatus"), status}});
    }

    QVariantMap metadata() const
    {
        QVariantMap m;
        m.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath("/org/example/track/1")));
        m.insert(QStringLiteral("xesam:title"), title);
        m.insert(QStringLiteral("xesam:artist"), QStringList{artist});
        m.insert(QStringLiteral("xesam:album"), QStringLiteral("Album"));
        m.insert(QStringLiteral("mpris:length"), lengthUs);
        if (!artUrl.isEmpty())
            m.insert(QStringLiteral("mpris:artUrl"), artUrl);
        return m;
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        if (silent)
            return true;
        const QString member = message.member();
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            if (member == QLatin1String("GetAll")) {
                QVariantMap all{{QStringLiteral("PlaybackStatus"), status},
                                {QStringLiteral("Metadata"), metadata()},
                                {QStringLiteral("Position"), positionUs}};
                connection.send(message.createReply(QVariant(all)));
                return true;
            }
            if (member == QLatin1String("Get") && message.arguments().value(1).toString() == QLatin1String("Position")) {
                positionAsked = true;
                if (!holdPosition)
                    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(positionUs))));
                return true;
            }
            connection.send(message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("no such property")));
            return true;
        }
        if (message.interface() == QLatin1String(kInterface)) {
            calls << member;
            connection.send(message.createReply());
            if (member == QLatin1String("PlayPause"))
                setStatus(status == QLatin1String("Playing") ? QStringLiteral("Paused") : QStringLiteral("Playing"));
            return true;
        }
        return false;
    }

private:
    void announce(const QVariantMap& changed)
    {
        auto signal = QDBusMessage::createSignal(QLatin1String(kPath), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                 QStringLiteral("PropertiesChanged"));
        signal << QString::fromLatin1(kInterface) << changed << QStringList();
        bus_.send(signal);
    }

    QDBusConnection bus_;
    QString name_;
};
