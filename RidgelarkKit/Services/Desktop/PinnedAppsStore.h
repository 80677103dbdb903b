#pragma once
// The applications pinned to the launcher tile, oldest first, kept in "launcher.json" in the
// application folder. An application is a Desktop Entry file; an entry keeps the file's path and
// the name it showed under when it was pinned.
#include "Platform/Freedesktop/DesktopEntries.h"
#include "Platform/Files/StoredFile.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

class QUrl;

struct PinnedApp {
    QUuid id;      // made when the application is pinned
    QString path;  // the Desktop Entry file
    QString name;  // shown as the icon's help text

    bool operator==(const PinnedApp&) const = default;
};

class PinnedAppsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<PinnedApp> apps READ apps NOTIFY appsChanged)
public:
    // Loads the list from `filePath` ("launcher.json" in the application folder). A
    // missing or undecodable file gives an empty list; loading never writes, and an undecodable
    // file is kept aside as "launcher.json.unreadable" before the first write replaces it.
    PinnedAppsStore(DesktopEntries& entries, const QString& filePath, QObject* parent = nullptr,
                    StoredFile::Access access = StoredFile::Access::readWrite, SaveHealth* health = nullptr);

    const QList<PinnedApp>& apps() const { return apps_; }
    const QString& filePath() const { return file_.path(); }

    // Pins the Desktop Entry file the URL names, under the entry's name (else its file name
    // without ".desktop"), and saves. Ignored: URLs that are no local file URL, files that are no
    // ".desktop" file, and paths already pinned (compared as the file system does, byte for byte).
    void add(const QUrl& url);
    // Unpins every entry with `id` and saves, also when none matched.
    void remove(const QUuid& id);

    // What the entry file says now (read once per path while the store lives).
    const DesktopEntry& entry(const QString& path);
    // Launches the pinned application; false (and nothing runs) when its file is no valid entry.
    bool launch(const PinnedApp& app);

    static QByteArray encode(const QList<PinnedApp>& apps);
    // The whole array, or nullopt when any part of it does not decode.
    static std::optional<QList<PinnedApp>> decode(const QByteArray& bytes);

signals:
    void appsChanged();

private:
    void save();

    DesktopEntries& entries_;
    StoredFile file_;
    QList<PinnedApp> apps_;
    QHash<QString, DesktopEntry> read_;
};
