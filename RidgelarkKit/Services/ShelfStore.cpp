/*
 * Keeps an ordered list of files as JSON and writes the whole list back after a change. The
 * constructor loads it through decode, which takes the array entirely or not at all; add and
 * remove then change the list in memory, announce the change and call save, which goes through
 * encode. URLs are reduced to plain local paths before they are compared or stored.
 */
#include "Services/ShelfStore.h"

#include "Platform/Log.h"
#include "Services/AppPaths.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>
#include <algorithm>

namespace {

const Logger& shelfLog()
{
    static const Logger log(QStringLiteral("Shelf"));
    return log;
}

// Only the 36-character hyphenated form counts as an id (no braces), in either case.
std::optional<QUuid> uuidFromText(const QString& text)
{
    // QUuid::fromString also takes other spellings, such as the braced one, so the form is checked
    // before it is called.
    static const QRegularExpression form(QStringLiteral(
        "^[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

QString uuidText(const QUuid& id)
{
    // Written in upper case; uuidFromText reads either case back.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Paths are compared as text up to canonical equivalence, so a composed and a decomposed accented
// letter name the same file.
QString comparable(const QString& path)
{
    // Only the comparison uses the decomposed form; the stored path keeps its own spelling.
    return path.normalized(QString::NormalizationForm_D);
}

// The local path a URL names, or an empty string when it names none.
QString localPath(const QUrl& url)
{
    if (!url.isValid() || url.scheme() != QLatin1String("file"))
        return {};
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    // Decoding turns %20 back into a space, as the file system spells it.
    QString path = url.path(QUrl::FullyDecoded);
    if (!QDir::isAbsolutePath(path))
        return {};
    // /docs/ and /docs must compare equal, so trailing slashes go; the size test keeps the root as
    // /.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace

ShelfStore::ShelfStore(const QString& filePath, QObject* parent)
    : QObject(parent)
    , file_(filePath.isEmpty() ? AppPaths::appSupportFile(QStringLiteral("shelf.json")) : filePath)
{
    const std::optional<QByteArray> bytes = file_.read();
    if (!bytes)
        return;
    // An empty array decodes to an empty list, which is still a success; only a failed decode
    // marks the file.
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
        // One bad element rejects the whole array, so the constructor never takes over a partial
        // list.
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
    const QString path = localPath(url);
    if (path.isEmpty())
        return;
    const QString key = comparable(path);
    const bool known = std::any_of(items_.cbegin(), items_.cend(),
                                   [&](const ShelfItem& item) { return comparable(item.path) == key; });
    if (known)
        return;
    items_.append(ShelfItem{QUuid::createUuid(), path});
    // Directly connected listeners run before the write, so they see the new list while the file
    // still holds the old one.
    emit itemsChanged();
    save();
}

void ShelfStore::remove(const QUuid& id)
{
    // An id that is not on the shelf removes nothing, yet the signal and the write still follow.
    items_.removeIf([&](const ShelfItem& item) { return item.id == id; });
    emit itemsChanged();
    save();
}

void ShelfStore::save()
{
    // A failed write leaves the shelf as changed in memory; the next change tries again.
    file_.write(encode(items_), shelfLog());
}
