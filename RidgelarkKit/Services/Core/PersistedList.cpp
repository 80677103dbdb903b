/*
 * Reads stored bytes, sets undecodable values aside and converts UUIDs to and from text. The
 * reading functions answer nullopt instead of a default, which lets load() tell an unreadable
 * value from an empty list.
 */
#include "Services/Core/PersistedList.h"

#include "Platform/Core/Log.h"
#include "Platform/Files/UserDefaults.h"

namespace PersistedList {

std::optional<QByteArray> read(const UserDefaults& defaults, const QString& key)
{
    const QVariant value = defaults.object(key);
    if (value.typeId() != QMetaType::QByteArray)
        return std::nullopt;
    return value.toByteArray();
}

void keepUnreadable(UserDefaults& defaults, const QString& key)
{
    if (!defaults.contains(key))
        return;
    // The first free name: an earlier copy kept aside is never overwritten.
    QString aside = key + QLatin1String(".unreadable");
    for (int n = 2; defaults.contains(aside); ++n)
        aside = key + QStringLiteral(".unreadable.%1").arg(n);
    // The value is copied, not moved: the original stays under `key` until the caller replaces it.
    defaults.setObject(aside, defaults.object(key));
    appLog().error(QStringLiteral("The value under %1 could not be read; it is kept under %2").arg(key, aside));
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuid(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    const QString text = value.toString();
    if (text.size() != 36)
        return std::nullopt;
    for (int i = 0; i < 36; ++i) {
        const QChar c = text.at(i);
        // Dashes at 8, 13, 18 and 23 leave groups of 8, 4, 4, 4 and 12 digits.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != QLatin1Char('-') : !QString(QStringLiteral("0123456789abcdefABCDEF")).contains(c))
            return std::nullopt;
    }
    const QUuid id = QUuid::fromString(text);
    // QUuid::fromString reports failure as a null UUID, so a null result counts as valid only when
    // the text itself is the all-zero UUID.
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

} // namespace PersistedList
