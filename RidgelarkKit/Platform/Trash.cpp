/*
 * Empties a trash folder laid out as files/, info/ and expunged/. Each entry is moved into
 * expunged/, deleted there and then loses its description; afterwards leftovers in expunged/ and
 * descriptions without a file are swept up. A failed entry does not stop the loop, and the result
 * is judged at the end from what files/ and info/ still hold.
 */
#include "Platform/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// System is needed for broken links, sockets and FIFOs, which Qt otherwise leaves out of a
// listing.
constexpr QDir::Filters kEverything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;

// Removes one entry: a folder with everything in it (links inside are removed, not followed),
// anything else as it is.
bool removeEntry(const QString& path)
{
    const QFileInfo info(path);
    // isDir() follows links, so without the second test a link to a folder would have its target's
    // contents deleted.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

} // namespace

namespace Trash {

QString homeTrash()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Trash"));
}

bool empty(const QString& root, QString* error)
{
    const QDir trash(root);
    const QDir files(trash.filePath(QStringLiteral("files")));
    const QDir info(trash.filePath(QStringLiteral("info")));
    const QString expunged = trash.filePath(QStringLiteral("expunged"));
    QStringList left;

    if (files.exists()) {
        QDir().mkpath(expunged);
        for (const QString& name : files.entryList(kEverything)) {
            // Into expunged/ first: a file there is known to be on its way out.
            QString target = QDir(expunged).filePath(name);
            // QFile::rename does not overwrite, so an old entry of the same name must go first.
            // exists() follows links and is false for a broken one, hence the second test.
            if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
                removeEntry(target);
            const QString source = files.filePath(name);
            // When the move fails, the entry is deleted where it lies.
            if (!QFile::rename(source, target))
                target = source;
            if (!removeEntry(target)) {
                left << name;
                continue;
            }
            QFile::remove(info.filePath(name + QLatin1String(".trashinfo")));
        }
    }
    // Leftovers of an earlier emptying, and descriptions whose file is gone.
    if (QDir(expunged).exists())
        for (const QString& name : QDir(expunged).entryList(kEverything))
            removeEntry(QDir(expunged).filePath(name));
    if (info.exists())
        for (const QString& name : info.entryList({QStringLiteral("*.trashinfo")}, kEverything)) {
            // sizeof counts the terminating null, so 10 characters are cut: "a.txt.trashinfo"
            // gives "a.txt".
            const QString file = name.chopped(int(sizeof(".trashinfo") - 1));
            if (!QFileInfo::exists(files.filePath(file)) && !QFileInfo(files.filePath(file)).isSymLink())
                QFile::remove(info.filePath(name));
        }
    QFile::remove(trash.filePath(QStringLiteral("directorysizes")));

    const bool filesEmpty = !files.exists() || files.entryList(kEverything).isEmpty();
    const bool infoEmpty = !info.exists() || info.entryList({QStringLiteral("*.trashinfo")}, kEverything).isEmpty();
    if (filesEmpty && infoEmpty)
        return true;
    if (error)
        *error = left.isEmpty() ? QStringLiteral("entries stayed in the trash")
                                : QStringLiteral("could not remove %1").arg(left.join(QStringLiteral(", ")));
    return false;
}

} // namespace Trash
