/*
 * Follows one desktop setting over D-Bus, whether animations are enabled, and reports its opposite
 * as the wish for reduced motion. The constructor subscribes to changes before it asks for the
 * current value, so a change in between is not missed. Reply and signals both end in deliver(),
 * which calls the callback.
 */
#include "Platform/DesktopPreferences.h"

#include "Platform/SessionBus.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");
}

DesktopPreferences* DesktopPreferences::followReducedMotion(QObject* context, std::function<void(bool)> apply)
{
    const auto bus = SessionBus::connection();
    if (!bus)
        return nullptr;
    return followReducedMotion(*bus, context, std::move(apply));
}

DesktopPreferences* DesktopPreferences::followReducedMotion(const QDBusConnection& bus, QObject* context,
                                                            std::function<void(bool)> apply)
{
    // The object belongs to `context` and stops following when that is destroyed.
    return new DesktopPreferences(bus, std::move(apply), context);
}

DesktopPreferences::DesktopPreferences(const QDBusConnection& bus, std::function<void(bool)> apply, QObject* parent)
    : QObject(parent), bus_(bus), apply_(std::move(apply))
{
    // Only the portal service itself is listened to.
    bus_.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                 SLOT(settingChanged(QDBusMessage)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kNamespace << kKey;
    // A portal that is not running is not started for this; the call then ends in an error.
    call.setAutoStartService(false);
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 2000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        const QDBusMessage reply = w->reply();
        // An error or a timeout after 2000 ms is dropped, so the callback hears nothing rather
        // than a guessed value.
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            deliver(reply.arguments().constFirst());
        w->deleteLater();
    });
}

void DesktopPreferences::settingChanged(const QDBusMessage& message)
{
    const QVariantList args = message.arguments();
    // The portal sends this signal for other settings too, as namespace, key and value.
    if (args.size() == 3 && args[0].toString() == kNamespace && args[1].toString() == kKey)
        deliver(args[2]);
}

void DesktopPreferences::deliver(const QVariant& enableAnimations)
{
    const QVariant v = SessionBus::unwrap(enableAnimations);
    // A value that is no boolean is ignored. Animations enabled (true) become apply(false), no
    // reduced motion.
    if (v.typeId() == QMetaType::Bool && apply_)
        apply_(!v.toBool());
}
