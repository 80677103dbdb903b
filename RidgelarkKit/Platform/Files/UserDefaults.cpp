/*
 * Holds preferences in memory and mirrors them to a JSON file in which each value carries its
 * type. The constructor reads the file once and splits it into values_, which the getters answer
 * from, and undecoded_, which is only carried along. A change passes through normalized(), updates
 * both maps, rewrites the whole file and then emits valueChanged(). What normalized() accepts,
 * encode() must be able to write and decode() to read back, so a new type needs a case in all
 * three.
 */
#include "Platform/Files/UserDefaults.h"

#include "Platform/Process/Environment.h"
#include "Platform/Core/Log.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <cmath>
#include <limits>

namespace {

const Logger& defaultsLog()
{
    static const Logger log(QStringLiteral("Defaults"));
    return log;
}

// A date as stored: UTC in ISO 8601 with milliseconds. Nullopt for a date that text cannot carry
// back (invalid, or a year that UTC pushes beyond four digits).
std::optional<QString> dateText(const QDateTime& date)
{
    if (!date.isValid())
        return std::nullopt;
    const QString text = date.toUTC().toString(Qt::ISODateWithMs);
    // The round trip is the test. Noon and 250 ms at UTC+2 becomes 10:00:00.250Z and passes,
    // because QDateTime compares the instants and not the zones.
    if (QDateTime::fromString(text, Qt::ISODateWithMs) != date)
        return std::nullopt;
    return text;
}

// Each value is written as a one-key object naming its type, so reading it back is exact.
QJsonValue encode(const QVariant& v)
{
    QJsonObject o;
    switch (v.typeId()) {
    case QMetaType::Bool: o[QStringLiteral("bool")] = v.toBool(); break;
    case QMetaType::Double: o[QStringLiteral("number")] = v.toDouble(); break;
    case QMetaType::QString: o[QStringLiteral("string")] = v.toString(); break;
    case QMetaType::QByteArray:
        o[QStringLiteral("data")] = QString::fromLatin1(v.toByteArray().toBase64());
        break;
    case QMetaType::QDateTime:
        o[QStringLiteral("date")] = dateText(v.toDateTime()).value_or(QString());
        break;
    case QMetaType::QVariantList: {
        QJsonArray a;
        // Elements get their own type wrapper, so a list holding true and 2 becomes
        // {"array":[{"bool":true},{"number":2}]}.
        for (const QVariant& e : v.toList())
            a.append(encode(e));
        o[QStringLiteral("array")] = a;
        break;
    }
    case QMetaType::QVariantMap: {
        QJsonObject d;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            d[it.key()] = encode(it.value());
        o[QStringLiteral("dictionary")] = d;
        break;
    }
    // Values from normalized() or decode() don't get here, since both yield only the types handled
    // above. A type added to one of them but not here would be written as null and lost as a value
    // at the next start.
    default: return QJsonValue();
    }
    return o;
}

std::optional<QVariant> decode(const QJsonValue& j)
{
    // Exactly one key is required: {"bool":true} decodes, while a bare true, an empty object or
    // one with two keys does not.
    if (!j.isObject() || j.toObject().size() != 1)
        return std::nullopt;
    const QJsonObject o = j.toObject();
    const QString type = o.begin().key();
    const QJsonValue value = o.begin().value();
    // The name and the JSON type must agree. {"bool":1} falls through to the end and counts as
    // undecoded instead of being converted.
    if (type == QLatin1String("bool") && value.isBool())
        return QVariant(value.toBool());
    if (type == QLatin1String("number") && value.isDouble())
        return QVariant(value.toDouble());
    if (type == QLatin1String("string") && value.isString())
        return QVariant(value.toString());
    if (type == QLatin1String("data") && value.isString())
        return QVariant(QByteArray::fromBase64(value.toString().toLatin1()));
    if (type == QLatin1String("date") && value.isString()) {
        const QDateTime d = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!dateText(d))
            return std::nullopt; // kept as it stands rather than rewritten as something unreadable
        return QVariant(d);
    }
    if (type == QLatin1String("array") && value.isArray()) {
        QVariantList list;
        for (const QJsonValue& e : value.toArray()) {
            auto d = decode(e);
            // One bad element fails the whole array, and the dictionary below does the same. The
            // top-level entry is then kept complete in undecoded_, where a partial list would drop
            // the element at the next save.
            if (!d)
                return std::nullopt;
            list.append(*d);
        }
        return QVariant(list);
    }
    if (type == QLatin1String("dictionary") && value.isObject()) {
        QVariantMap map;
        const QJsonObject d = value.toObject();
        for (auto it = d.begin(); it != d.end(); ++it) {
            auto e = decode(it.value());
            if (!e)
                return std::nullopt;
            map.insert(it.key(), *e);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

// Brings a value to one of the kept types; an invalid QVariant when it has none.
QVariant normalized(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return v;
    case QMetaType::QDateTime:
        // A date the file could not give back is not stored, like any other unkept type.
        return dateText(v.toDateTime()) ? v : QVariant();
    // Numbers are kept as doubles, which hold integers exactly up to 2^53. 9007199254740993, one
    // above that, is stored as 9007199254740992.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
        return QVariant(v.toDouble());
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        QVariantList out;
        for (const QVariant& e : v.toList()) {
            const QVariant n = normalized(e);
            // A container is stored whole or not at all: one element of an unkept type makes
            // setObject() ignore the entire value.
            if (!n.isValid())
                return {};
            out.append(n);
        }
        return out;
    }
    case QMetaType::QVariantMap: {
        QVariantMap out;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it) {
            const QVariant n = normalized(it.value());
            if (!n.isValid())
                return {};
            out.insert(it.key(), n);
        }
        return out;
    }
    default: return {};
    }
}


} // namespace

UserDefaults::UserDefaults(const QString& filePath, QObject* parent, StoredFile::Access access, SaveHealth* health)
    : QObject(parent), file_(filePath, access, health)
{
    if (filePath.isEmpty())
        return;
    const auto bytes = file_.read();
    // Nothing to load. If the file exists but could not be read, read() has already marked it, so
    // the first save keeps it aside.
    if (!bytes)
        return;
    std::optional<Contents> contents = decodeFile(*bytes);
    if (!contents) {
        // The mark has to be set before any setter runs, since the next save would otherwise
        // replace the damaged file with a nearly empty store.
        file_.markUnreadable();
        defaultsLog().error(QStringLiteral("Preferences file %1 is unreadable; starting from defaults").arg(filePath));
        return;
    }
    values_ = std::move(contents->values);
    undecoded_ = std::move(contents->undecoded);
    if (!undecoded_.isEmpty())
        defaultsLog().info(QStringLiteral("Preferences file %1 holds %2 entries that do not decode; they are kept unchanged")
                                .arg(filePath)
                                .arg(undecoded_.size()));
}

std::optional<UserDefaults::Contents> UserDefaults::decodeFile(const QByteArray& bytes)
{
    QJsonParseError err{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &err);
    if (err.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    Contents contents;
    const QJsonObject root = doc.object();
    for (auto it = root.begin(); it != root.end(); ++it) {
        // One bad entry does not cost the others, and is itself kept as it stands until its key
        // is set or removed.
        if (auto v = decode(it.value()))
            contents.values.insert(it.key(), *v);
        else
            contents.undecoded.insert(it.key(), it.value());
    }
    return contents;
}

QByteArray UserDefaults::encodeFile(const Contents& contents)
{
    // Undecoded entries go in first, so a decoded value would win under the same key. setObject()
    // keeps the two sets apart by removing the key from undecoded_.
    QJsonObject root = contents.undecoded;
    for (auto it = contents.values.begin(); it != contents.values.end(); ++it)
        root[it.key()] = encode(it.value());
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QString UserDefaults::defaultFilePath(const Environment& environment)
{
    QString base = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    // A relative XDG_CONFIG_HOME is treated like an unset one: with "cfg" there and HOME at
    // /home/u, the result is /home/u/.config/Ridgelark/defaults.json.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = environment.value(QStringLiteral("HOME")) + QStringLiteral("/.config");
    return base + QStringLiteral("/Ridgelark/defaults.json");
}

bool UserDefaults::boolForKey(const QString& key) const
{
    const QVariant v = values_.value(key);
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Double: return v.toDouble() != 0.0;
    case QMetaType::QString: {
        // Case and outer spaces don't matter: " YES " is true and so is "0.5", while "0", "on" and
        // the empty string are false.
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("yes"))
            return true;
        bool ok = false;
        const double d = s.toDouble(&ok);
        return ok && d != 0.0;
    }
    default: return false;
    }
}

double UserDefaults::doubleForKey(const QString& key) const
{
    const QVariant v = values_.value(key);
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? 1.0 : 0.0;
    case QMetaType::Double: return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    default: return 0.0;
    }
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    const double d = doubleForKey(key);
    // NaN and the infinities have no integer form and give 0, the same as an absent key.
    if (!std::isfinite(d))
        return 0;
    // Casting a double outside the qint64 range is undefined behaviour, so large values are
    // clamped first. The bound lies a little below 2^63, about 9.223e18. Inside the range the cast
    // drops the fraction, so -2.7 gives -2.
    if (d >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant v = values_.value(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    // 17 significant digits are enough to get the same double back from the text. 3.0 reads as "3"
    // but 0.1 as "0.10000000000000001".
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return QString();
}

std::optional<double> UserDefaults::numberForKey(const QString& key) const
{
    const QVariant v = values_.value(key);
    // Unlike doubleForKey(), this converts nothing, so a caller can tell a stored 0 from an absent
    // key or a string.
    if (v.typeId() == QMetaType::Double)
        return v.toDouble();
    return std::nullopt;
}

QByteArray UserDefaults::dataForKey(const QString& key) const
{
    const QVariant v = values_.value(key);
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

std::optional<QDateTime> UserDefaults::dateForKey(const QString& key) const
{
    const QVariant v = values_.value(key);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return std::nullopt;
}

QVariantList UserDefaults::arrayForKey(const QString& key) const
{
    const QVariant v = values_.value(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionaryForKey(const QString& key) const
{
    const QVariant v = values_.value(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

void UserDefaults::setObject(const QString& key, const QVariant& value)
{
    const QVariant n = normalized(value);
    // A rejected value leaves the old one under the key, writes nothing and emits nothing.
    if (!n.isValid())
        return;
    values_.insert(key, n);
    // The new value replaces an entry that did not decode. Left in undecoded_, it would come back
    // in the file once the key is removed.
    undecoded_.remove(key);
    // Saved before the signal, so a slot that reads the store or its file finds the new value. The
    // signal comes even when the value is unchanged or the save failed.
    save();
    emit valueChanged(key);
}

void UserDefaults::removeObject(const QString& key)
{
    const bool hadUndecoded = undecoded_.contains(key);
    undecoded_.remove(key);
    if (!values_.remove(key)) {
        // An undecoded entry was invisible to contains() and object(), so its removal has to reach
        // the file but changes no value and emits nothing.
        if (hadUndecoded)
            save();
        return;
    }
    save();
    emit valueChanged(key);
}

void UserDefaults::save()
{
    if (file_.path().isEmpty() || file_.isReadOnly())
        return;
    QString error;
    // A failure is only logged and the change stays in memory. Each save writes the complete
    // store, so the next one that succeeds also brings the missed changes.
    if (!file_.write(encodeFile(Contents{values_, undecoded_}), defaultsLog(), &error))
        defaultsLog().error(QStringLiteral("Failed to save preferences: %1").arg(error));
}
