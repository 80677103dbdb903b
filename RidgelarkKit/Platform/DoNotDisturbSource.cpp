/*
 * Asks two session services at the same time whether notifications are held back, and hands both
 * answers over as one reading. The replies fill a shared record, and whichever comes second passes
 * it to the caller. The bus is either given at construction or looked up on the first read.
 */
#include "Platform/DoNotDisturbSource.h"

#include "Platform/SessionBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>

namespace {

// A reply slower than this counts as no answer, so calls never pile up behind the 1 s poll.
constexpr int replyTimeoutMs = 500;

// The value of a "v" reply, unwrapped however deeply the service nested it.
std::optional<bool> boolReply(const QDBusMessage& reply)
{
    // An error reply, which a timeout also produces, gives no value instead of false, so callers
    // can tell the two apart.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    const QVariant v = SessionBus::unwrap(reply.arguments().constFirst());
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

class DBusDoNotDisturbSource final : public DoNotDisturbSource {
public:
    explicit DBusDoNotDisturbSource(std::optional<QDBusConnection> bus) : bus_(std::move(bus)) {}

    void read(std::function<void(DoNotDisturbReading)> done) override
    {
        // The lookup happens once. When it finds no bus, later reads report an empty reading
        // without looking again.
        if (!bus_ && !lookedForBus_) {
            lookedForBus_ = true;
            bus_ = SessionBus::connection();
        }
        // Here the callback runs before read() returns; with a bus it runs later, from the event
        // loop.
        if (!bus_ || !bus_->isConnected()) {
            done({});
            return;
        }
        struct Pending {
            DoNotDisturbReading reading;
            int left = 2;
            std::function<void(DoNotDisturbReading)> done;
        };
        // Both reply handlers share this record, which keeps it alive after read() has returned.
        auto pending = std::make_shared<Pending>();
        pending->done = std::move(done);

        // Services that are not running are not started for us: a missing one simply reads false.
        auto banners = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Settings"), QStringLiteral("Read"));
        banners << QStringLiteral("org.gnome.desktop.notifications") << QStringLiteral("show-banners");
        banners.setAutoStartService(false);
        ask(banners, [pending](const QDBusMessage& reply) {
            // Only a clear false counts as hidden. An empty optional does not equal false, so a
            // missing service leaves banners as shown.
            pending->reading.bannersHidden = boolReply(reply) == false;
            if (--pending->left == 0)
                pending->done(pending->reading);
        });

        auto inhibited = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("/org/freedesktop/Notifications"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        inhibited << QStringLiteral("org.freedesktop.Notifications") << QStringLiteral("Inhibited");
        inhibited.setAutoStartService(false);
        ask(inhibited, [pending](const QDBusMessage& reply) {
            // The mirror case: only a clear true counts as inhibited, and no answer reads as not
            // inhibited.
            pending->reading.notificationsInhibited = boolReply(reply) == true;
            // The replies may come in either order: `left` goes from 2 to 1 to 0, and errors count
            // too, so one silent service delays the reading but does not block it.
            if (--pending->left == 0)
                pending->done(pending->reading);
        });
    }

private:
    void ask(const QDBusMessage& call, std::function<void(const QDBusMessage&)> answered)
    {
        // The watcher belongs to `context_`, so no answer arrives after this source is gone.
        auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call, replyTimeoutMs), &context_);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                         [answered = std::move(answered)](QDBusPendingCallWatcher* w) {
                             answered(w->reply());
                             // The watcher is still sending its signal here, so it must not be
                             // deleted at once.
                             w->deleteLater();
                         });
    }

    std::optional<QDBusConnection> bus_;
    bool lookedForBus_ = false;
    // Declared last, so it is destroyed first and takes the waiting watchers with it. A read still
    // open at that time never calls its callback.
    QObject context_;
};

} // namespace

std::unique_ptr<DoNotDisturbSource> DoNotDisturbSource::system()
{
    // Without a bus given, the session bus is looked up only when the first read needs it.
    return std::make_unique<DBusDoNotDisturbSource>(std::nullopt);
}

std::unique_ptr<DoNotDisturbSource> DoNotDisturbSource::overBus(const QDBusConnection& bus)
{
    return std::make_unique<DBusDoNotDisturbSource>(bus);
}
