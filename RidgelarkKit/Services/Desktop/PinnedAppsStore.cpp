/*
 * Keeps an ordered list of applications in memory and rewrites its JSON file after each change.
 * The constructor loads the list through decode(); add() and remove() alter it, emit appsChanged()
 * and then call save(), so listeners see the new list before it is written. Entry files are read
 * through the cache in entry(), which add() refreshes for its path and launch() consults before it
 * starts anything.
 */
#include "Services/Desktop/PinnedAppsStore.h"

#include "Platform/Core/Log.h"
#include "Services/Core/PersistedList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <algorithm>

namespace {

const Logger& launcherLog()
{
    static const Logger log(QStringLiteral("Launcher"));
    return log;
}

} // namespace

PinnedAppsStore::PinnedAppsStore(DesktopEntries& entries, const QString& filePath, QObject* parent,
                                 StoredFile::Access access, SaveHealth* health)
    : QObject(parent)
    , entries_(entries)
    , file_(filePath, access, health)
{
    // Without bytes the list stays empty and the file is not marked; only bytes that fail to
    // decode mark it unreadable.
    const std::optional<QByteArray> bytes = file_.read();
    if (!bytes)
        return;
    if (std::optional<QList<PinnedApp>> decoded = decode(*bytes))
        apps_ = std::move(*decoded);
    else
        file_.markUnreadable();
}

QByteArray PinnedAppsStore::encode(const QList<PinnedApp>& apps)
{
    QJsonArray array;
    for (const PinnedApp& app : apps) {
        QJsonObject o;
        o[QStringLiteral("id")] = PersistedList::uuidText(app.id);
        o[QStringLiteral("path")] = app.path;
        o[QStringLiteral("name")] = app.name;
        array.append(o);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

std::optional<QList<PinnedApp>> PinnedAppsStore::decode(const QByteArray& bytes)
{
    return PersistedList::decodeArray<PinnedApp>(bytes, [](const QJsonObject& o) -> std::optional<PinnedApp> {
        const std::optional<QUuid> id = PersistedList::uuid(o.value(QStringLiteral("id")));
        const QJsonValue path = o.value(QStringLiteral("path"));
        const QJsonValue name = o.value(QStringLiteral("name"));
        // A missing key is caught here too: value() then gives an undefined QJsonValue, for which
        // isString() is false.
        if (!id || !path.isString() || !name.isString())
            return std::nullopt;
        return PinnedApp{*id, path.toString(), name.toString()};
    });
}

void PinnedAppsStore::add(const QUrl& url)
{
    if (!url.isValid() || !url.isLocalFile())
        return;
    const QString path = url.toLocalFile();
    if (!path.startsWith(QLatin1Char('/')) || !DesktopEntries::isDesktopFile(path)) {
        launcherLog().info(QStringLiteral("Not pinning %1: only application entries (.desktop) can be pinned").arg(path));
        return;
    }
    const bool known = std::any_of(apps_.cbegin(), apps_.cend(), [&](const PinnedApp& app) { return app.path == path; });
    if (known)
        return;
    read_.remove(path); // read it afresh
    const QString name = DesktopEntries::displayName(path, entry(path));
    apps_.append(PinnedApp{QUuid::createUuid(), path, name});
    emit appsChanged();
    save();
}

void PinnedAppsStore::remove(const QUuid& id)
{
    apps_.removeIf([&](const PinnedApp& app) { return app.id == id; });
    emit appsChanged();
    save();
}

// The reference points into the hash, so it holds only until the next call that adds to, removes
// from or clears read_; copy the entry to keep it longer.
const DesktopEntry& PinnedAppsStore::entry(const QString& path)
{
    auto it = read_.find(path);
    if (it == read_.end()) {
        // Bounds the cache: the size is tested before the insert, so it can reach 257 entries, and
        // the next new path empties it and leaves one.
        if (read_.size() > 256)
            read_.clear();
        it = read_.insert(path, entries_.read(path));
    }
    return *it;
}

bool PinnedAppsStore::launch(const PinnedApp& app)
{
    if (!entry(app.path).valid)
        return false;
    return entries_.launch(app.path);
}

void PinnedAppsStore::save()
{
    QString error;
    if (!file_.write(encode(apps_), launcherLog(), &error))
        launcherLog().error(QStringLiteral("Failed to save the launcher: %1").arg(error));
}
