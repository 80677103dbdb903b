#pragma once
// The desktop portal's settings (org.freedesktop.portal.Settings), the one place that names the
// service and builds its calls: Read answers one key of a namespace as a variant, and the signal
// SettingChanged (namespace, key, value) tells of a change.
#include <QDBusMessage>
#include <QString>
#include <QVariant>

namespace PortalSettings {
inline const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
inline const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
inline const QString kChanged = QStringLiteral("SettingChanged");

// The Read call for one key. Without `startService` a portal that is not running is left alone
// (the call then fails at once).
QDBusMessage readCall(const QString& nameSpace, const QString& key, bool startService = false);
// The value a Read reply carries, unwrapped however deeply the service nested it; invalid for an
// error or an empty reply.
QVariant readValue(const QDBusMessage& reply);
} // namespace PortalSettings
