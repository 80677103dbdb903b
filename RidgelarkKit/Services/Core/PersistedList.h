#pragma once
// Helpers shared by the stores that keep a JSON list as a data value in the typed defaults.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

class UserDefaults;

namespace PersistedList {
// The bytes stored under `key`, or nullopt when the key holds no data value.
std::optional<QByteArray> read(const UserDefaults& defaults, const QString& key);
// Keeps whatever is stored under `key` (when anything is) under the first free key of
// "<key>.unreadable", "<key>.unreadable.2", ... and logs it, so that a list that could not be
// decoded is not lost when it is replaced, nor an earlier copy kept aside.
void keepUnreadable(UserDefaults& defaults, const QString& key);
// The list of a JSON array whose elements are all objects that `item` turns into a value; nullopt
// when the bytes are no array, an element is no object or `item` refuses one (returns nullopt).
template <typename T, typename ItemDecoder>
std::optional<QList<T>> decodeArray(const QByteArray& bytes, ItemDecoder item)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<T> list;
    for (const QJsonValue& value : doc.array()) {
        if (!value.isObject())
            return std::nullopt;
        std::optional<T> decoded = item(value.toObject());
        if (!decoded)
            return std::nullopt;
        list.append(std::move(*decoded));
    }
    return list;
}

// The list stored under `key` as `decode` reads it. When nothing readable is stored, returns
// nullopt and, when `persisting`, first keeps what is there aside (see keepUnreadable).
template <typename List, typename Decoder>
std::optional<List> load(UserDefaults& defaults, const QString& key, bool persisting, Decoder decode)
{
    if (const auto bytes = read(defaults, key)) {
        if (std::optional<List> list = decode(*bytes))
            return list;
    }
    if (persisting)
        keepUnreadable(defaults, key);
    return std::nullopt;
}

// A UUID in its 36-character upper-case text form.
QString uuidText(const QUuid& id);
// The UUID of a 36-character text of hexadecimal groups 8-4-4-4-12 (either letter case), or
// nullopt for anything else (braces, other lengths, non-strings).
std::optional<QUuid> uuid(const QJsonValue& value);
} // namespace PersistedList
