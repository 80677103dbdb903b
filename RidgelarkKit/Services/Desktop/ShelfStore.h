#pragma once
// The file shelf: paths of files and folders the user parked on the notch, oldest first, kept in
// "shelf.json" in the application folder. The shelf stores paths only; it never touches the files.
#include "Platform/Files/StoredFile.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>

class QUrl;

struct ShelfItem {
    QUuid id;     // made when the entry is added
    QString path; // absolute path of the file or folder

    bool operator==(const ShelfItem&) const = default;
};

class ShelfStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<ShelfItem> items READ items NOTIFY itemsChanged)
public:
    // Loads the shelf from `filePath` ("shelf.json" in the application folder). A missing or
    // undecodable file gives an empty shelf; loading never writes.
    explicit ShelfStore(const QString& filePath, QObject* parent = nullptr,
                        StoredFile::Access access = StoredFile::Access::readWrite, SaveHealth* health = nullptr);

    const QList<ShelfItem>& items() const { return items_; }
    const QString& filePath() const { return file_.path(); }

    // Appends the URL's path with a fresh id and saves. Ignored: URLs that are not local file URLs
    // with an absolute path, and paths already on the shelf (compared byte for byte, as the file
    // system does). Refused with a log line: paths the file cannot hold exactly (names that are
    // no valid UTF-8, or hold a NUL byte).
    void add(const QUrl& url);

    // Removes every entry with `id` and saves, also when none matched.
    void remove(const QUuid& id);

    // The file form: a compact JSON array of {"id", "path"} objects, ids in upper case.
    static QByteArray encode(const QList<ShelfItem>& items);
    // The whole array, or nullopt when any part of it does not decode.
    static std::optional<QList<ShelfItem>> decode(const QByteArray& bytes);

signals:
    void itemsChanged();

private:
    void save();

    StoredFile file_;
    QList<ShelfItem> items_;
};
