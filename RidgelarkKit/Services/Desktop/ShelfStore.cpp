#include "Services/Desktop/ShelfStore.h"

#include "Platform/Core/Log.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>

namespace {

const Logger& shelfLog()
{
    static const Logger log(QStringLiteral("Shelf"));
    return log;
}

// Only the 36-character hyphenated form counts as an id (no braces), in either case. Checked by
// hand: the shelf is read at every start.
std::optional<QUuid> uuidFromText(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hex)
            return std::nullopt;
    }
    return QUuid::fromString(text);
}

QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// The path a URL names, as the bytes the file system knows it by (percent escapes decoded), or
// nullopt when it names no local file.
std::optional<QByteArray> localPathBytes(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("file"))
        return std::nullopt;
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    if (!path.startsWith('/'))
        return std::nullopt;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// The path as stored text when the text gives back exactly these bytes: file names that are no
// valid UTF-8, and names with a NUL byte (which no file can have), cannot be stored.
std::optional<QString> storablePath(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return std::nullopt;
    QString text = QString::fromUtf8(bytes);
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

} // namespace

ShelfStore::ShelfStore(const QString& filePath, QObject* parent, StoredFile::Access access, SaveHealth* health)
    : QObject(parent)
    , file_(filePath, access, health)
{
    const std::optional<QByteArray> bytes = file_.read();
    if (!bytes)
        return;
    if (std::optional<QList<ShelfItem>> decoded = decode(*bytes))
        items_ = std::move(*decoded);
    else
        file_.markUnreadable();
}

QByteArray ShelfStore::encode(const QList<ShelfItem>& items)
{
    QJsonArray array;
    for (const ShelfItem& item : items) {
        QJsonObject o;
        o[QStringLiteral("id")] = uuidText(item.id);
        o[QStringLiteral("path")] = item.path;
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<ShelfItem>> ShelfStore::decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<ShelfItem> items;
    for (const QJsonValue& element : doc.array()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject o = element.toObject();
        const QJsonValue id = o.value(QStringLiteral("id"));
        const QJsonValue path = o.value(QStringLiteral("path"));
        if (!id.isString() || !path.isString())
            return std::nullopt;
        const std::optional<QUuid> uuid = uuidFromText(id.toString());
        if (!uuid)
            return std::nullopt;
        items.append(ShelfItem{*uuid, path.toString()});
    }
    return items;
}

void ShelfStore::add(const QUrl& url)
{
    const std::optional<QByteArray> bytes = localPathBytes(url);
    if (!bytes)
        return;
    const std::optional<QString> stored = storablePath(*bytes);
    if (!stored) {
        shelfLog().error(QStringLiteral("Not adding %1 to the shelf: its name cannot be stored exactly")
                             .arg(QString::fromLatin1(bytes->toPercentEncoding("/"))));
        return;
    }
    const QString& path = *stored;
    // The file system compares names byte for byte: two spellings of one letter are two files.
    const bool known = std::any_of(items_.cbegin(), items_.cend(),
                                   [&](const ShelfItem& item) { return item.path == path; });
    if (known)
        return;
    items_.append(ShelfItem{QUuid::createUuid(), path});
    emit itemsChanged();
    save();
}

void ShelfStore::remove(const QUuid& id)
{
    items_.removeIf([&](const ShelfItem& item) { return item.id == id; });
    emit itemsChanged();
    save();
}

void ShelfStore::save()
{
    // A failed write leaves the shelf as changed in memory; the next change tries again.
    QString error;
    if (!file_.write(encode(items_), shelfLog(), &error))
        shelfLog().error(QStringLiteral("Failed to save shelf: %1").arg(error));
}
