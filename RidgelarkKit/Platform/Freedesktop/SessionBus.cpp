/*
 * Hands out Qt's shared session connection only after signs of a bus, and strips nested D-Bus
 * variants.
 */
#include "Platform/Freedesktop/SessionBus.h"

#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>

namespace SessionBus {

bool expected()
{
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(QDir(runtime).filePath(QStringLiteral("bus")));
}

std::optional<QDBusConnection> connection()
{
    if (!expected())
        return std::nullopt;
    // Connecting with no address known could launch a bus, so expected() has to come first.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return std::nullopt;
    return bus;
}

QVariant unwrap(QVariant value)
{
    // A 1 wrapped in two D-Bus variants takes two passes; a plain value takes none.
    while (value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace SessionBus
