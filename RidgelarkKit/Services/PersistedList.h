#pragma once
// Helpers shared by the stores that keep a JSON list as a data value in the typed defaults.
#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>

class UserDefaults;

namespace PersistedList {
// The bytes stored under `key`, or nullopt when the key holds no data value.
std::optional<QByteArray> read(const UserDefaults& defaults, const QString& key);
// Keeps whatever is stored under `key` (when anything is) under "<key>.unreadable" and logs it,
// so that a list that could not be decoded is not lost when it is replaced.
void keepUnreadable(UserDefaults& defaults, const QString& key);
// A UUID in its 36-character upper-case text form.
QString uuidText(const QUuid& id);
// The UUID of a 36-character text of hexadecimal groups 8-4-4-4-12 (either letter case), or
// nullopt for anything else (braces, other lengths, non-strings).
std::optional<QUuid> uuid(const QJsonValue& value);
} // namespace PersistedList
