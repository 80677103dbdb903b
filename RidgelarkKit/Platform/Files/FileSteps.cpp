#include "Platform/Files/FileSteps.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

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

// Notes the first reason something stays in `why`; false, for the caller to return.
bool note(QString& why, const QString& text)
{
    if (why.isEmpty())
        why = text;
    return false;
}

// A fresh name for a folder about to go, which nothing else in its folder uses.
QByteArray freshName()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name(".ridgelark-removing-");
    for (int i = 0; i < 8; ++i)
        name += letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))];
    return name;
}

// Renames `from` to `to` in the folder `dirFd`, never replacing what is at `to`; false with errno
// set when it fails.
bool renameNoReplace(int dirFd, const char* from, const char* to)
{
    if (::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system that cannot refuse to replace: `to` is a fresh name, looked at first.
    struct stat st {};
    if (::fstatat(dirFd, to, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::renameat(dirFd, from, dirFd, to) == 0;
}

bool emptyOpened(int fd, const FileSteps::Place& place, const QString& path, const QByteArray& keep, QString& why);

// Removes the folder `name` of `parentFd` once it was emptied through its own descriptor, as
// `place`. rmdir takes a name, so this is the one step that does not act through that descriptor.
// The folder is first renamed to a fresh name in the same parent (replacing nothing there), then
// what the fresh name holds is compared with the emptied folder, and only that goes. What holds,
// whatever is swapped in at the name at any instant:
// - a rename moves what is at the name whole (a link stays a link, a folder keeps what it holds)
//   and a mount point cannot be renamed (EBUSY); what was not the emptied folder is put back under
//   its name, or stays whole under the fresh one when the name was taken again meanwhile;
// - rmdir removes only an empty folder, and a link never: should something else take the fresh
//   name between the comparison and the removal, at most an empty folder put there in that
//   instant goes.
// True when nothing is left at the name.
bool removeEmptied(int parentFd, const QByteArray& name, const FileSteps::Place& place, const QString& path,
                   QString& why)
{
    QByteArray fresh;
    int error = EEXIST;
    for (int attempt = 0; attempt < 8 && error == EEXIST; ++attempt) {
        fresh = freshName();
        error = renameNoReplace(parentFd, name.constData(), fresh.constData()) ? 0 : errno;
    }
    if (error == ENOENT)
        return true;
    if (error == EBUSY)
        return note(why, QStringLiteral("%1 is a mount point; it was left as it is").arg(path));
    if (error != 0) {
        errno = error;
        return note(why, errorText(path));
    }
    FileSteps::Place moved;
    if (statAt(parentFd, fresh.constData(), AT_SYMLINK_NOFOLLOW, moved) && moved.sameAs(place)
        && moved.mount == place.mount) {
        if (::unlinkat(parentFd, fresh.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT)
            return true;
        const QString failed = errorText(path);
        renameNoReplace(parentFd, fresh.constData(), name.constData());
        return note(why, failed);
    }
    const QString left = QStringLiteral("%1 changed while it was being removed; what is there now was left as it is")
                             .arg(path);
    if (renameNoReplace(parentFd, fresh.constData(), name.constData()))
        return note(why, left);
    const QString elsewhere =
        QFileInfo(path).dir().filePath(QFile::decodeName(fresh));
    return note(why, QStringLiteral("%1; it is now at %2").arg(left, elsewhere));
}

// Removes the entry `name` of the folder `fd` (found as `folder`): a file or a link itself, or a
// folder emptied through its own descriptor; a folder of another mount stays. True when it is
// gone.
bool removeEntry(int fd, const QByteArray& name, const FileSteps::Place& folder, const QString& path, QString& why)
{
    FileSteps::Place entry;
    if (!statAt(fd, name.constData(), AT_SYMLINK_NOFOLLOW, entry))
        return errno == ENOENT || note(why, errorText(path));
    if (!entry.isDirectory()) {
        // unlink removes a name, never a folder (EISDIR) nor what a link points to.
        return ::unlinkat(fd, name.constData(), 0) == 0 || errno == ENOENT || note(why, errorText(path));
    }
    if (entry.mountRoot || !entry.sameMount(folder))
        return note(why, QStringLiteral("%1 is a mount point; it was left as it is").arg(path));
    const int sub = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub < 0)
        return errno == ENOENT || note(why, errorText(path));
    // What was opened is what was looked at (nothing swapped it for a link or a mount since).
    FileSteps::Place opened;
    bool gone = false;
    if (!statAt(sub, "", AT_EMPTY_PATH, opened) || !opened.sameAs(entry) || opened.mount != entry.mount)
        note(why, QStringLiteral("%1 changed while it was being removed").arg(path));
    else
        gone = emptyOpened(sub, opened, path, {}, why) && removeEmptied(fd, name, opened, path, why);
    ::close(sub);
    return gone;
}

// Empties the folder open at `fd` (found as `place` at `path`) but for the entry `keep`: its files
// and links go, its folders are emptied and go, a folder of another mount stays. False when
// something stays; `why` then says what (the first reason met).
bool emptyOpened(int fd, const FileSteps::Place& place, const QString& path, const QByteArray& keep, QString& why)
{
    // A listing of its own ("." of the folder is the folder, whatever its name has become).
    const int listFd = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        const QString failed = errorText(path);
        if (listFd >= 0)
            ::close(listFd);
        return note(why, failed);
    }
    std::vector<QByteArray> names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName != "." && entryName != ".." && entryName != keep)
            names.push_back(entryName);
    }
    ::closedir(dir);
    bool whole = true;
    for (const QByteArray& entryName : names)
        whole = removeEntry(fd, entryName, place, path + QLatin1Char('/') + QFile::decodeName(entryName), why) && whole;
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

FileSteps::Folder::Folder(const QString& path) : path_(QDir::cleanPath(path))
{
    const QFileInfo info(path_);
    name_ = QFile::encodeName(info.fileName());
    if (path.isEmpty() || name_.isEmpty() || name_ == "." || name_ == "..") {
        why_ = QStringLiteral("it is no file or folder");
        return;
    }
    parentFd_ = ::open(QFile::encodeName(info.path()).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (parentFd_ < 0 || !statAt(parentFd_, "", AT_EMPTY_PATH, parent_)) {
        missing_ = errno == ENOENT;
        why_ = QStringLiteral("%1: %2").arg(info.path(), QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    fd_ = ::openat(parentFd_, name_.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd_ < 0) {
        const int error = errno;
        Place there;
        if (!statAt(parentFd_, name_.constData(), AT_SYMLINK_NOFOLLOW, there)) {
            missing_ = errno == ENOENT;
            why_ = QString::fromLocal8Bit(std::strerror(errno));
        } else if (there.isLink() || !there.isDirectory()) {
            notFolder_ = true;
            why_ = there.isLink() ? QStringLiteral("it is a link") : QStringLiteral("it is not a folder");
        } else {
            why_ = QString::fromLocal8Bit(std::strerror(error));
        }
        return;
    }
    if (!statAt(fd_, "", AT_EMPTY_PATH, place_)) {
        why_ = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd_);
        fd_ = -1;
    }
}

FileSteps::Folder::~Folder()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (parentFd_ >= 0)
        ::close(parentFd_);
}

std::optional<FileSteps::Place> FileSteps::Folder::entry(const QString& name) const
{
    Place place;
    if (fd_ < 0 || !statAt(fd_, QFile::encodeName(name).constData(), AT_SYMLINK_NOFOLLOW, place))
        return std::nullopt;
    return place;
}

std::optional<QString> FileSteps::removeFolder(const Folder& folder, const QString& last)
{
    return removeOpened(folder, last);
}

std::optional<QString> FileSteps::removeOpened(const Folder& folder, const QString& last)
{
    if (folder.missing())
        return std::nullopt;
    if (!folder.opened())
        return QStringLiteral("%1: %2").arg(folder.path(), folder.why());
    if (folder.place().mountRoot || !folder.place().sameMount(folder.parent()))
        return QStringLiteral("%1 is a mount point; it was left as it is").arg(folder.path());
    QString why;
    const QByteArray lastName = QFile::encodeName(last);
    bool whole = emptyOpened(folder.fd_, folder.place(), folder.path(), lastName, why);
    if (whole && !lastName.isEmpty())
        whole = removeEntry(folder.fd_, lastName, folder.place(), QDir(folder.path()).filePath(last), why);
    if (whole)
        whole = removeEmptied(folder.parentFd_, folder.name_, folder.place(), folder.path(), why);
    return whole ? std::nullopt : std::optional<QString>(why);
}

std::optional<QString> FileSteps::emptyFolder(const Folder& folder)
{
    if (!folder.opened())
        return QStringLiteral("%1: %2").arg(folder.path(), folder.why());
    if (folder.place().mountRoot || !folder.place().sameMount(folder.parent()))
        return QStringLiteral("%1 is a mount point; it was left as it is").arg(folder.path());
    QString why;
    if (emptyOpened(folder.fd_, folder.place(), folder.path(), {}, why))
        return std::nullopt;
    return why;
}

std::optional<QString> FileSteps::removeTree(const QString& path)
{
    const Folder folder(path);
    if (folder.notFolder_) {
        // unlink removes a name, never a folder (EISDIR) nor what a link points to.
        if (::unlinkat(folder.parentFd_, folder.name_.constData(), 0) != 0 && errno != ENOENT)
            return errorText(folder.path());
        return std::nullopt;
    }
    return removeOpened(folder, QString());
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
