/*
 * Loads and replaces one file as a whole. read() and write() share the unreadable mark: a failed
 * open sets it, and the next write() must first get the old file out of the way before it may
 * clear the mark and store new bytes.
 */
#include "Platform/StoredFile.h"

#include "Platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

StoredFile::StoredFile(QString path) : path_(std::move(path)) {}

std::optional<QByteArray> StoredFile::read()
{
    QFile file(path_);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable_ = true;
        return std::nullopt;
    }
    return file.readAll();
}

bool StoredFile::write(const QByteArray& bytes, const Logger& log, QString* error)
{
    const QFileInfo info(path_);
    QDir().mkpath(info.absolutePath());
    if (unreadable_) {
        const QString aside = path_ + QStringLiteral(".unreadable");
        // QFile::rename() does not overwrite, so an earlier copy has to go first; only the latest
        // one is kept.
        QFile::remove(aside);
        if (QFile::rename(path_, aside) || !QFileInfo::exists(path_)) {
            if (QFileInfo::exists(aside))
                log.error(QStringLiteral("Kept unreadable %1 as %2").arg(info.fileName(), QFileInfo(aside).fileName()));
            unreadable_ = false;
        } else {
            // The mark stays set, so the old file is left untouched and the next write tries the
            // rename again.
            if (error)
                *error = QStringLiteral("could not keep the unreadable file %1 aside").arg(path_);
            return false;
        }
    }
    // The bytes go to a temporary file; until commit() succeeds, the target keeps its old content.
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
