#include "Platform/Freedesktop/DoNotDisturbSource.h"

#include "Platform/Freedesktop/PortalSettings.h"
#include "Platform/Freedesktop/SessionBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QObject>

namespace {

// A reply slower than this counts as no answer.
constexpr int replyTimeoutMs = 500;

const QString bannersNamespace = QStringLiteral("org.gnome.desktop.notifications");
const QString bannersKey = QStringLiteral("show-banners");
const QString notificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString notificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString inhibitedProperty = QStringLiteral("Inhibited");

// Receives the two services' change signals and passes on those that concern our settings.
class ChangeListener : public QObject {
    Q_OBJECT
public:
    std::function<void()> changed;

public slots:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant&)
    {
        if (ns == bannersNamespace && key == bannersKey)
            notify();
    }
    void propertiesChanged(const QString& interface, const QVariantMap& values, const QStringList& invalidated)
    {
        if (interface == notificationsService &&
            (values.contains(inhibitedProperty) || invalidated.contains(inhibitedProperty)))
            notify();
    }
    void notify()
    {
        if (changed)
            changed();
    }
};

// The value of a "v" reply, unwrapped however deeply the service nested it.
std::optional<bool> boolReply(const QDBusMessage& reply)
{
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

    ~DBusDoNotDisturbSource() override
    {
        if (subscribed_) {
            bus_->disconnect(QString(), PortalSettings::kPath, PortalSettings::kInterface, PortalSettings::kChanged, &listener_,
                             SLOT(settingChanged(QString, QString, QDBusVariant)));
            bus_->disconnect(QString(), notificationsPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                             QStringLiteral("PropertiesChanged"), &listener_,
                             SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        }
    }

    void read(std::function<void(DoNotDisturbReading)> done) override
    {
        if (!connected()) {
            done({});
            return;
        }
        struct Pending {
            DoNotDisturbReading reading;
            int left = 2;
            std::function<void(DoNotDisturbReading)> done;
        };
        auto pending = std::make_shared<Pending>();
        pending->done = std::move(done);

        // Services that are not running are not started for us: a missing one simply reads false.
        ask(PortalSettings::readCall(bannersNamespace, bannersKey), [pending](const QDBusMessage& reply) {
            pending->reading.bannersHidden = boolReply(reply) == false;
            if (--pending->left == 0)
                pending->done(pending->reading);
        });

        auto inhibited = QDBusMessage::createMethodCall(notificationsService, notificationsPath,
                                                        QStringLiteral("org.freedesktop.DBus.Properties"),
                                                        QStringLiteral("Get"));
        inhibited << notificationsService << inhibitedProperty;
        inhibited.setAutoStartService(false);
        ask(inhibited, [pending](const QDBusMessage& reply) {
            pending->reading.notificationsInhibited = boolReply(reply) == true;
            if (--pending->left == 0)
                pending->done(pending->reading);
        });
    }

    void watch(std::function<void()> changed) override
    {
        listener_.changed = std::move(changed);
        if (!listener_.changed || subscribed_ || !connected())
            return;
        subscribed_ = true;
        // The bus library matches a signal to a slot by the D-Bus signature of the slot's
        // parameters, worked out here; a type it has not met yet (QDBusVariant, before any
        // variant crossed the bus in this process) gives no signature, and "ssv" would then
        // never reach settingChanged().
        qRegisterMetaType<QDBusVariant>();
        // From any sender: naming the services would make the bus library look up their owners,
        // waiting for the answer, and only these services send these signals on these paths.
        bus_->connect(QString(), PortalSettings::kPath, PortalSettings::kInterface, PortalSettings::kChanged, &listener_,
                      SLOT(settingChanged(QString, QString, QDBusVariant)));
        bus_->connect(QString(), notificationsPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                      QStringLiteral("PropertiesChanged"), &listener_,
                      SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
        // A service that starts or stops changes what its setting reads as.
        auto* owners = new QDBusServiceWatcher(&listener_);
        owners->setConnection(*bus_);
        owners->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        owners->setWatchedServices({PortalSettings::kService, notificationsService});
        QObject::connect(owners, &QDBusServiceWatcher::serviceOwnerChanged, &listener_, &ChangeListener::notify);
    }

private:
    bool connected()
    {
        if (!bus_ && !lookedForBus_) {
            lookedForBus_ = true;
            bus_ = SessionBus::connection();
        }
        return bus_ && bus_->isConnected();
    }

    void ask(const QDBusMessage& call, std::function<void(const QDBusMessage&)> answered)
    {
        // The watcher belongs to `context_`, so no answer arrives after this source is gone.
        auto* watcher = new QDBusPendingCallWatcher(bus_->asyncCall(call, replyTimeoutMs), &context_);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, &context_,
                         [answered = std::move(answered)](QDBusPendingCallWatcher* w) {
                             answered(w->reply());
                             w->deleteLater();
                         });
    }

    std::optional<QDBusConnection> bus_;
    bool lookedForBus_ = false;
    bool subscribed_ = false;
    QObject context_;
    ChangeListener listener_;
};

} // namespace

std::unique_ptr<DoNotDisturbSource> DoNotDisturbSource::system()
{
    return std::make_unique<DBusDoNotDisturbSource>(std::nullopt);
}

std::unique_ptr<DoNotDisturbSource> DoNotDisturbSource::overBus(const QDBusConnection& bus)
{
    return std::make_unique<DBusDoNotDisturbSource>(bus);
}

#include "DoNotDisturbSource.moc"
