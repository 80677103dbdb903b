/*
 * Writes a widget layout as JSON bytes, reads it back and builds the first-run layout. Reading is
 * all or nothing: fromJson parses the bytes and hands each array element to decodeInstance, and
 * one bad element rejects the whole layout. The integer helpers separate a key that is absent,
 * which takes a default, from one that is present but wrong, which fails. Overlapping cells and
 * repeated ids pass through unchanged, since only the form of each instance is checked here.
 */
#include "Widgets/Grid/GridLayout.h"

#include "Platform/Files/JsonWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <limits>

namespace {

WidgetInstance firstRunInstance(const char* kind, WidgetSize size, int order, int col)
{
    WidgetInstance i;
    i.id = QUuid::createUuid();
    i.kind = QString::fromLatin1(kind);
    i.size = size;
    i.order = order;
    i.page = 0;
    i.col = col;
    i.row = 0;
    return i;
}

// An integer that fits an int; a fraction, a non-number or a value out of range gives nullopt.
std::optional<int> strictInt(const QJsonValue& v)
{
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    // 3.0 passes as 3, while 3.5 fails here.
    if (!std::isfinite(d) || std::trunc(d) != d)
        return std::nullopt;
    // This must come before the cast, because converting a double outside int's range is
    // undefined. Both limits are exact as doubles, so 2147483647 passes and 2147483648 fails.
    if (d < double(std::numeric_limits<int>::min()) || d > double(std::numeric_limits<int>::max()))
        return std::nullopt;
    return static_cast<int>(d);
}

// An optional integer key: absent or null gives `fallback`; present and bad gives nullopt.
std::optional<int> optionalInt(const QJsonObject& o, const char* key, int fallback)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return fallback;
    return strictInt(v);
}

// Id, kind and size are required. The kind is taken as any string, without asking whether it is
// registered.
std::optional<WidgetInstance> decodeInstance(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    WidgetInstance i;

    const QJsonValue id = o.value(QLatin1String("id"));
    if (!id.isString())
        return std::nullopt;
    const auto uuid = strictUuid(id.toString());
    if (!uuid)
        return std::nullopt;
    i.id = *uuid;

    const QJsonValue kind = o.value(QLatin1String("kind"));
    if (!kind.isString())
        return std::nullopt;
    i.kind = kind.toString();

    const QJsonValue size = o.value(QLatin1String("size"));
    if (!size.isString())
        return std::nullopt;
    const auto parsedSize = fromString<WidgetSize>(size.toString());
    if (!parsedSize)
        return std::nullopt;
    i.size = *parsedSize;

    // The default of −1 for col and row means "not placed", so an instance stored without a
    // position gets one from GridStore::normalizePlacements. Col, row and order need only fit an
    // int here.
    const auto order = optionalInt(o, "order", 0);
    const auto page = optionalInt(o, "page", 0);
    const auto col = optionalInt(o, "col", -1);
    const auto row = optionalInt(o, "row", -1);
    if (!order || !page || !col || !row)
        return std::nullopt;
    // A page outside the pages a layout can have is no page at all.
    if (*page < 0 || *page >= GridLayout::kMaxPageCount)
        return std::nullopt;
    i.order = *order;
    i.page = *page;
    i.col = *col;
    i.row = *row;

    const QJsonValue settings = o.value(QLatin1String("settings"));
    // Absent or null leaves the settings unset, while {} gives an empty map. toJson keeps that
    // difference.
    if (!settings.isUndefined() && !settings.isNull()) {
        if (!settings.isObject())
            return std::nullopt;
        std::map<QString, QString> map;
        const QJsonObject s = settings.toObject();
        for (auto it = s.begin(); it != s.end(); ++it) {
            if (!it.value().isString())
                return std::nullopt;
            map.emplace(it.key(), it.value().toString());
        }
        i.settings = std::move(map);
    }
    return i;
}

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

} // namespace

// The shape is tested first because QUuid::fromString also takes other forms, such as an id in
// braces. The groups add up to 8 + 4 + 4 + 4 + 12 digits and 4 dashes, 36 characters, with the
// dashes at 8, 13, 18 and 23.
std::optional<QUuid> strictUuid(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (int k = 0; k < 36; ++k) {
        const bool dash = k == 8 || k == 13 || k == 18 || k == 23;
        if (dash ? text.at(k) != QLatin1Char('-') : !isHex(text.at(k)))
            return std::nullopt;
    }
    const QUuid id = QUuid::fromString(text);
    // QUuid reports a failed parse as the null id, so a null result counts only when the text
    // spells that id out.
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

QString uuidString(const QUuid& id)
{
    // QUuid writes lower-case digits, hence the conversion; strictUuid reads both cases.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

GridLayout GridLayout::defaultLayout()
{
    GridLayout layout;
    layout.pageCount = 1;
    // The columns 0, 2, 4 and 5 follow from the widths: two wide tiles of two cells and two small
    // ones of one cell fill the six columns.
    layout.instances = {
        firstRunInstance("clock", WidgetSize::wide, 0, 0),
        firstRunInstance("weather", WidgetSize::wide, 1, 2),
        firstRunInstance("battery", WidgetSize::small, 2, 4),
        firstRunInstance("temperature", WidgetSize::small, 3, 5),
    };
    return layout;
}

QByteArray GridLayout::toJson() const
{
    JsonWriter w;
    w.beginObject().key(QStringLiteral("instances")).beginArray();
    for (const WidgetInstance& i : instances) {
        w.beginObject();
        w.key(QStringLiteral("id")).string(uuidString(i.id));
        w.key(QStringLiteral("kind")).string(i.kind);
        w.key(QStringLiteral("size")).string(toString(i.size));
        w.key(QStringLiteral("order")).integer(i.order);
        w.key(QStringLiteral("page")).integer(i.page);
        w.key(QStringLiteral("col")).integer(i.col);
        w.key(QStringLiteral("row")).integer(i.row);
        if (i.settings) {
            w.key(QStringLiteral("settings")).beginObject();
            for (const auto& [key, value] : *i.settings)
                w.key(key).string(value);
            w.endObject();
        }
        w.endObject();
    }
    w.endArray();
    w.key(QStringLiteral("pageCount")).integer(pageCount);
    w.endObject();
    return w.bytes();
}

std::optional<GridLayout> GridLayout::fromJson(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // Valid JSON whose top level is an array parses without error, so the object test is needed as
    // well.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject root = doc.object();

    const QJsonValue list = root.value(QLatin1String("instances"));
    if (!list.isArray())
        return std::nullopt;
    GridLayout layout;
    const QJsonArray array = list.toArray();
    layout.instances.reserve(array.size());
    for (const QJsonValue& v : array) {
        auto instance = decodeInstance(v);
        if (!instance)
            return std::nullopt;
        layout.instances.push_back(std::move(*instance));
    }

    const auto stored = optionalInt(root, "pageCount", 1);
    if (!stored || *stored > kMaxPageCount)
        return std::nullopt;
    // Every instance's page exists; pages are below kMaxPageCount, so this stays in range.
    int largestPage = 0;
    for (const WidgetInstance& i : layout.instances)
        largestPage = std::max(largestPage, i.page);
    // A stored count that is too small is raised, not rejected: pageCount 1 with an instance on
    // page 4 gives 5, and 0 or a negative count gives at least 1.
    layout.pageCount = std::max(*stored, largestPage + 1);
    return layout;
}
