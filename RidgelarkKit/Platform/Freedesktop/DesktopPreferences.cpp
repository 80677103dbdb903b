/*
 * Follows the desktop's animation switch through the settings portal and reports it inverted, as a
 * wish for reduced motion. Each followReducedMotion() call creates a watcher object that
 * subscribes to changes and asks for the current value; both routes end in deliver(), which calls
 * the caller's function.
 */
#include "Platform/Freedesktop/DesktopPreferences.h"

#include "Platform/Freedesktop/PortalSettings.h"
#include "Platform/Freedesktop/SessionBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QObject>
#include <optional>

namespace {

const QString kNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");

// Reads the animation switch once and listens for its changes, as a child of the caller's context.
class ReducedMotionWatcher : public QObject {
    Q_OBJECT
public:
    ReducedMotionWatcher(const QDBusConnection& bus, std::function<void(bool)> apply, QObject* parent)
        : QObject(parent), bus_(bus), apply_(std::move(apply))
    {
        // Only the portal service itself is listened to.
        bus_.connect(PortalSettings::kService, PortalSettings::kPath, PortalSettings::kInterface,
                     PortalSettings::kChanged, this, SLOT(settingChanged(QDBusMessage)));
        // Asked after subscribing, so a change made while the reply is under way still arrives as
        // a signal. The call gives up after 2000 ms; the subscription stays.
        auto* watcher =
            new QDBusPendingCallWatcher(bus_.asyncCall(PortalSettings::readCall(kNamespace, kKey), 2000), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
            if (const QVariant value = PortalSettings::readValue(w->reply()); value.isValid())
                deliver(value);
            w->deleteLater();
        });
    }

private slots:
    void settingChanged(const QDBusMessage& message)
    {
        const QVariantList args = message.arguments();
        // The signal covers other settings too, so namespace and key are compared; the size test
        // comes first because it guards the indexing.
        if (args.size() == 3 && args[0].toString() == kNamespace && args[1].toString() == kKey)
            deliver(args[2]);
    }

private:
    void deliver(const QVariant& enableAnimations)
    {
        const QVariant v = SessionBus::unwrap(enableAnimations);
        // The setting says whether animations are on, the callback whether to reduce motion: false
        // is passed on as true. A value that is no bool is dropped.
        if (v.typeId() == QMetaType::Bool && apply_)
            apply_(!v.toBool());
    }

    QDBusConnection bus_;
    std::function<void(bool)> apply_;
};

class PortalPreferences final : public DesktopPreferences {
public:
    explicit PortalPreferences(std::optional<QDBusConnection> bus) : bus_(std::move(bus)) {}

    void followReducedMotion(QObject* context, std::function<void(bool)> apply) override
    {
        // The session bus is looked up once at most, even when that fails; a connection given at
        // construction skips the lookup.
        if (!bus_ && !lookedForBus_) {
            lookedForBus_ = true;
            bus_ = SessionBus::connection();
        }
        if (!bus_ || !context)
            return;
        // Owned by `context`, whose destruction ends both the subscription and the pending read.
        new ReducedMotionWatcher(*bus_, std::move(apply), context);
    }

private:
    std::optional<QDBusConnection> bus_;
    bool lookedForBus_ = false;
};

} // namespace

std::unique_ptr<DesktopPreferences> DesktopPreferences::system()
{
    return std::make_unique<PortalPreferences>(std::nullopt);
}

std::unique_ptr<DesktopPreferences> DesktopPreferences::overBus(const QDBusConnection& bus)
{
    return std::make_unique<PortalPreferences>(bus);
}

#include "DesktopPreferences.moc"
