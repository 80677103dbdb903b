#pragma once
// The user's session bus, reached only when one is there: nothing here ever starts a bus.
#include <QDBusConnection>
#include <QVariant>
#include <optional>

namespace SessionBus {
// Whether a session bus can be reached without starting one: an address in the environment or
// the per-user bus socket.
bool expected();
// The session bus when one is expected and connected.
std::optional<QDBusConnection> connection();
// A "v" value unwrapped however deeply the service nested it.
QVariant unwrap(QVariant value);
}
