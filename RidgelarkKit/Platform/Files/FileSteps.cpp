#include "Platform/Files/FileSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace {

// A fresh folder "<parent>/<prefix>XXXXXX" of mode 0700; empty when it cannot be made.
QString makeUniqueFolder(const QString& parent, const QString& prefix)
{
    QByteArray templ = QFile::encodeName(parent + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"));
    if (char* made = ::mkdtemp(templ.data()))
        return QFile::decodeName(made);
    return QString();
}

// What statx says of `name` in the folder `dirFd` (`flags`: AT_SYMLINK_NOFOLLOW, AT_EMPTY_PATH for
// the folder itself); false with errno set when it cannot be read.
bool statAt(int dirFd, const char* name, int flags, FileSteps::Place& place)
{
    struct statx sx {};
    if (::statx(dirFd, name, flags | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MODE | STATX_INO | STATX_UID | STATX_MNT_ID, &sx)
        != 0)
        return false;
    place.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    place.inode = sx.stx_ino;
    place.mount = (sx.stx_mask & STATX_MNT_ID) ? sx.stx_mnt_id : 0;
    place.mode = sx.stx_mode;
    place.owner = sx.stx_uid;
    place.mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    return true;
}

QString errorText(const QString& path)
{
    return QStringLiteral("%1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
}

// Empties the folder `name` of `parentFd`, which was found as `place` at `path`: its files and links
// go, its folders are emptied and go, a folder of another mount is left. False when something
// stays; `why` then says what (the first reason met).
bool emptyFolder(int parentFd, const char* name, const FileSteps::Place& place, const QString& path, QString& why)
{
    const auto note = [&why](const QString& text) {
        if (why.isEmpty())
            why = text;
        return false;
    };
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return note(errorText(path));
    // What was opened is what was looked at (nothing swapped it for a link or a mount since).
    FileSteps::Place opened;
    if (!statAt(fd, "", AT_EMPTY_PATH, opened) || !opened.sameAs(place) || opened.mount != place.mount) {
        ::close(fd);
        return note(QStringLiteral("%1 changed while it was being removed").arg(path));
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return note(errorText(path));
    }
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName != "." && entryName != "..")
            names.push_back(entryName);
    }
    bool whole = true;
    for (const QByteArray& entryName : names) {
        const QString entryPath = path + QLatin1Char('/') + QFile::decodeName(entryName);
        FileSteps::Place entry;
        if (!statAt(fd, entryName.constData(), AT_SYMLINK_NOFOLLOW, entry)) {
            if (errno != ENOENT)
                whole = note(errorText(entryPath));
            continue;
        }
        if (!entry.isDirectory()) {
            if (::unlinkat(fd, entryName.constData(), 0) != 0 && errno != ENOENT)
                whole = note(errorText(entryPath));
            continue;
        }
        if (entry.mountRoot || !entry.sameMount(place)) {
            whole = note(QStringLiteral("%1 is a mount point; it was left as it is").arg(entryPath));
            continue;
        }
        if (!emptyFolder(fd, entryName.constData(), entry, entryPath, why)) {
            whole = false;
            continue;
        }
        if (::unlinkat(fd, entryName.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            whole = note(errorText(entryPath));
    }
    ::closedir(dir);
    return whole;
}

} // namespace

bool FileSteps::Place::isDirectory() const
{
    return S_ISDIR(mode);
}

bool FileSteps::Place::isLink() const
{
    return S_ISLNK(mode);
}

bool FileSteps::Place::sameMount(const Place& other) const
{
    return device == other.device && (mount == 0 || other.mount == 0 || mount == other.mount);
}

std::optional<FileSteps::Place> FileSteps::placeOf(const QString& path, Links links)
{
    Place place;
    if (path.isEmpty()
        || !statAt(AT_FDCWD, QFile::encodeName(path).constData(), links == Links::follow ? 0 : AT_SYMLINK_NOFOLLOW,
                   place))
        return std::nullopt;
    return place;
}

std::optional<QString> FileSteps::removeTree(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    const QFileInfo info(clean);
    const QByteArray name = QFile::encodeName(info.fileName());
    if (path.isEmpty() || name.isEmpty() || name == "." || name == "..")
        return QStringLiteral("%1 is no file or folder that can be removed").arg(path);
    const int parentFd = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return errno == ENOENT ? std::nullopt : std::optional<QString>(errorText(clean));
    std::optional<QString> left;
    Place top, parent;
    if (!statAt(parentFd, name.constData(), AT_SYMLINK_NOFOLLOW, top)) {
        if (errno != ENOENT)
            left = errorText(clean);
    } else if (!top.isDirectory()) {
        if (::unlinkat(parentFd, name.constData(), 0) != 0 && errno != ENOENT)
            left = errorText(clean);
    } else if (!statAt(parentFd, "", AT_EMPTY_PATH, parent)) {
        left = errorText(info.path());
    } else if (top.mountRoot || !top.sameMount(parent)) {
        left = QStringLiteral("%1 is a mount point; it was left as it is").arg(clean);
    } else {
        QString why;
        if (!emptyFolder(parentFd, name.constData(), top, clean, why))
            left = why;
        else if (::unlinkat(parentFd, name.constData(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            left = errorText(clean);
    }
    ::close(parentFd);
    return left;
}

bool FileSteps::rename(const QString& from, const QString& to)
{
    return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

FileSteps::Exchange FileSteps::exchange(const QString& a, const QString& b)
{
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                    RENAME_EXCHANGE)
        == 0)
        return Exchange::done;
    return errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP ? Exchange::unsupported : Exchange::failed;
}

QString FileSteps::makePrivateFolder(const QString& parent, const QString& prefix)
{
    return makeUniqueFolder(parent, prefix);
}

FileSteps::FolderLock::FolderLock(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

FileSteps::FolderLock::~FolderLock()
{
    if (fd_ >= 0)
        ::close(fd_);
}

bool FileSteps::isPrivateFolder(const QString& path, Links links, Others others)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st{};
    if ((links == Links::follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    return others == Others::shutOut && ::chmod(native.constData(), 0700) == 0;
}

std::optional<QString> FileSteps::makeOwnedFolder(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const auto failed = [&path] {
        return QStringLiteral("Could not create the folder \"%1\": %2")
            .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    };
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return failed();
    struct stat st{};
    if (::lstat(native.constData(), &st) != 0)
        return failed();
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QStringLiteral("The folder \"%1\" is not a directory owned by this user").arg(path);
    return std::nullopt;
}

QString FileSteps::privateTemporaryFolder(const QString& temporaryFolder)
{
    // The folder made for one temporary base stays in use while that base does.
    static QString cached, cachedBase;
    const QString& base = temporaryFolder;
    if (!cached.isEmpty() && cachedBase == base && isPrivateFolder(cached, Links::refuse, Others::shutOut))
        return cached;
    cachedBase = base;
    const QString named = base + QStringLiteral("/ridgelark-%1").arg(::getuid());
    ::mkdir(QFile::encodeName(named).constData(), 0700);
    if (isPrivateFolder(named, Links::refuse, Others::shutOut)) {
        cached = named;
        return cached;
    }
    // Someone else holds the name: make a fresh folder that only we can reach.
    const QString made = makeUniqueFolder(base, QStringLiteral("ridgelark-%1-").arg(::getuid()));
    if (!made.isEmpty()) {
        cached = made;
        return cached;
    }
    return named;
}
