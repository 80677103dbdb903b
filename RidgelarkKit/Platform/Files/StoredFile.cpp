/*
 * Reads a state file within limits on type and size, and replaces it through a temporary file and
 * a rename. The two halves share unreadable_: read(), or a caller whose decoding failed, sets it,
 * and the next write then moves the old file aside before saving. Reading has to come before
 * writing, since a write without it does not know that the old contents were not understood.
 * write() wraps writeFile() to pass the outcome to both the save health and the caller.
 */
#include "Platform/Files/StoredFile.h"

#include "Platform/Core/Log.h"
#include "Platform/Files/SaveHealth.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Renames without replacing anything at `to`; false with errno set when `to` exists.
bool renameNoReplace(const QByteArray& from, const QByteArray& to)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // EINVAL comes from a file system without the flag and ENOSYS from a kernel without the call.
    // Only these two reach the fallback; other errors are final and stay in errno for keepAside().
    if (errno != EINVAL && errno != ENOSYS)
        return false;
#endif
    // A file system without the flag: a hard link fails when the name is taken. Folders cannot
    // be linked, so they fall back to a look before the rename.
    if (::link(from.constData(), to.constData()) == 0)
        return ::unlink(from.constData()) == 0;
    if (errno == EEXIST)
        return false;
    // lstat() also sees a dangling link, which still takes the name. errno is set by hand because
    // keepAside() reads it to decide whether to try the next number.
    struct stat st{};
    if (::lstat(to.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

bool isTemporarySuffix(QStringView suffix)
{
    if (suffix.size() != 6)
        return false;
    bool mixed = false;
    for (const QChar c : suffix) {
        const bool lower = c >= QLatin1Char('a') && c <= QLatin1Char('z');
        const bool upperOrDigit = c.isDigit() || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        if (!lower && !upperOrDigit)
            return false;
        mixed = mixed || upperOrDigit;
    }
    // A save's random suffix nearly always holds a capital or a digit; a word such as "backup"
    // is somebody's own copy and stays.
    return mixed;
}

} // namespace

StoredFile::StoredFile(QString path, Access access, SaveHealth* health)
    : path_(std::move(path)), access_(access), health_(health)
{
}

std::optional<QByteArray> StoredFile::read()
{
    if (!swept_ && !isReadOnly()) {
        // Set per object, so a StoredFile that is read repeatedly lists its folder just once.
        swept_ = true;
        removeStaleTemporaries(path_);
    }
    bool missing = false;
    auto bytes = readRegular(path_, kMaxSize, &missing);
    // A missing file leaves nothing to keep, so it sets no mark. A later good read does not clear
    // the mark; writeFile() does, once the old file is out of the way.
    if (!bytes && !missing)
        unreadable_ = true;
    return bytes;
}

void StoredFile::refuse(const Logger& log, const QString& notice)
{
    markUnreadable();
    log.notice(notice.arg(path_));
}

std::optional<QByteArray> StoredFile::readRegular(const QString& path, qint64 cap, bool* missing)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st{};
    // stat() follows links, so a link to a regular file is read. `missing` is written only when
    // this call fails, so callers start it at false.
    if (::stat(native.constData(), &st) != 0) {
        if (missing)
            *missing = errno == ENOENT;
        return std::nullopt;
    }
    // Looked at before opening, so that opening a device or a pipe never happens at all.
    if (!S_ISREG(st.st_mode) || st.st_size > cap)
        return std::nullopt;
    // O_NONBLOCK keeps the open from hanging if a pipe has taken the file's place since the look.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    // The path may have changed between the look and the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > cap) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // The file may grow while it is read, so the cap is checked before each append: with a cap
        // of 100 and 80 bytes held, a chunk of 30 ends in nullopt rather than a cut-off file.
        if (n < 0 || bytes.size() + n > cap) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

std::optional<QString> StoredFile::keepAside(const QString& path, QString* error)
{
    const QByteArray from = QFile::encodeName(path);
    constexpr int kMaxCopies = 1000;
    for (int n = 1; n <= kMaxCopies; ++n) {
        const QString aside = path + QStringLiteral(".unreadable") + (n == 1 ? QString() : QStringLiteral(".%1").arg(n));
        if (renameNoReplace(from, QFile::encodeName(aside)))
            return aside;
        // These three errors mean that the name is taken, so the next number is tried. After any
        // other error a different name would not help.
        if (errno != EEXIST && errno != ENOTEMPTY && errno != EISDIR) {
            if (error)
                *error = QStringLiteral("could not keep %1 aside: %2").arg(path, errnoText(errno));
            return std::nullopt;
        }
    }
    if (error)
        *error = QStringLiteral("could not keep %1 aside: %2 earlier copies are in the way").arg(path).arg(kMaxCopies);
    return std::nullopt;
}

void StoredFile::removeStaleTemporaries(const QString& path)
{
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QLatin1Char('.');
    const QDir dir = info.absoluteDir();
    // The names are compared here rather than through a name filter, which would build a regular
    // expression on every start (a filter's match ignores case, and so does this one).
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::NoSort);
    for (const QString& name : names) {
        // For defaults.json the prefix with its dot has 14 characters, so only names of 20 are
        // considered, such as defaults.json.aB3xYz.
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix, Qt::CaseInsensitive)
            || !isTemporarySuffix(QStringView(name).mid(prefix.size())))
            continue;
        const QByteArray native = QFile::encodeName(dir.filePath(name));
        struct stat st{};
        if (::lstat(native.constData(), &st) == 0 && S_ISREG(st.st_mode))
            ::unlink(native.constData());
    }
}

bool StoredFile::write(const QByteArray& bytes, const Logger& log, QString* error)
{
    if (isReadOnly()) {
        if (error)
            *error = QStringLiteral("%1 is open for reading only").arg(path_);
        return false;
    }
    QString reason;
    // The reason goes into a local because the save health needs it even when the caller passes no
    // `error`. After a good write the caller's string becomes empty.
    const bool written = writeFile(bytes, log, &reason);
    if (health_) {
        if (written)
            health_->succeeded(path_);
        else
            health_->failed(path_, reason);
    }
    if (error)
        *error = reason;
    return written;
}

bool StoredFile::writeFile(const QByteArray& bytes, const Logger& log, QString* error)
{
    const QFileInfo info(path_);
    QDir().mkpath(info.absolutePath());
    if (unreadable_) {
        struct stat st{};
        if (::lstat(QFile::encodeName(path_).constData(), &st) == 0) {
            const std::optional<QString> aside = keepAside(path_, error);
            if (!aside)
                return false;
            log.error(QStringLiteral("Kept unreadable %1 as %2").arg(info.fileName(), QFileInfo(*aside).fileName()));
        }
        // Reached only when the path is free. If keepAside() fails, the mark stays, nothing is
        // written and the next write tries the move again.
        unreadable_ = false;
    }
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
    // The bytes sit in a temporary file until commit() renames it over path_, so a failure up to
    // here leaves whatever is at the path as it was.
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
