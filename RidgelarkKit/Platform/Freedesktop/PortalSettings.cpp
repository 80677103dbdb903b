/*
 * Builds the Read call and takes its reply apart; sending is left to the caller, so nothing here
 * waits on the bus.
 */
#include "Platform/Freedesktop/PortalSettings.h"

#include "Platform/Freedesktop/SessionBus.h"

namespace PortalSettings {

QDBusMessage readCall(const QString& nameSpace, const QString& key, bool startService)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << nameSpace << key;
    call.setAutoStartService(startService);
    return call;
}

QVariant readValue(const QDBusMessage& reply)
{
    // constFirst() needs a non-empty list, so this check must come first.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return SessionBus::unwrap(reply.arguments().constFirst());
}

} // namespace PortalSettings
