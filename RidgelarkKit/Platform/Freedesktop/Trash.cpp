#include "Platform/Freedesktop/Trash.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// Everything below works on open folders: each level is opened without following a link
// (O_NOFOLLOW) and its entries are moved and removed relative to that folder (renameat,
// unlinkat), so a link placed anywhere in the trash can never redirect a removal outside it.
// Names stay the bytes the file system holds; a name that is no valid text is removed like any
// other.

namespace {

class Folder {
public:
    Folder() = default;
    // Opens `name` inside `parent` (AT_FDCWD: a path) as a folder; a link or anything else than a
    // folder leaves it closed.
    Folder(int parent, const QByteArray& name)
        : fd_(::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC))
    {
    }
    ~Folder()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // The names of the entries, as raw bytes; empty when the folder cannot be read.
    std::vector<QByteArray> names() const
    {
        std::vector<QByteArray> list;
        const int copy = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
        if (copy < 0)
            return list;
        DIR* dir = ::fdopendir(copy);
        if (!dir) {
            ::close(copy);
            return list;
        }
        ::rewinddir(dir);
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name != "." && name != "..")
                list.push_back(name);
        }
        ::closedir(dir);
        return list;
    }

    bool has(const QByteArray& name) const
    {
        struct stat st;
        return ::fstatat(fd_, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    }

private:
    int fd_ = -1;
};

// Removes the entry `name` of the open folder `parent`: a folder with everything in it, anything
// else (a link too) as it is. True when nothing is left under that name.
bool removeEntry(int parent, const QByteArray& name)
{
    struct stat st;
    if (::fstatat(parent, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (S_ISDIR(st.st_mode)) {
        const Folder folder(parent, name);
        if (folder.isOpen()) {
            for (const QByteArray& child : folder.names())
                removeEntry(folder.fd(), child);
            return ::unlinkat(parent, name.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT;
        }
        // Replaced by something else since the look: removed below as it is now.
    }
    return ::unlinkat(parent, name.constData(), 0) == 0 || errno == ENOENT;
}

// Opens the folder `name` of the trash; a link or a file in its place is removed (never
// followed) and, when `create`, a real folder made instead.
Folder openPart(int trash, const char* name, bool create)
{
    Folder part(trash, name);
    if (part.isOpen() || errno == ENOENT) {
        if (!part.isOpen() && create && ::mkdirat(trash, name, 0700) == 0)
            return Folder(trash, name);
        return part;
    }
    if (errno == ELOOP || errno == ENOTDIR) {
        ::unlinkat(trash, name, 0);
        if (create && ::mkdirat(trash, name, 0700) == 0)
            return Folder(trash, name);
    }
    return part;
}

QString displayName(const QByteArray& name)
{
    return QFile::decodeName(name);
}

const QByteArray kInfoSuffix = QByteArrayLiteral(".trashinfo");

} // namespace

namespace Trash {

QString homeTrash()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral("Trash"));
}

bool empty(const QString& root, QString* error)
{
    // The trash folder itself is taken as the user placed it; only what lies inside it is kept
    // from leading elsewhere.
    const int trash = ::open(QFile::encodeName(root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (trash < 0) {
        if (errno == ENOENT)
            return true;
        if (error)
            *error = QStringLiteral("could not open %1").arg(root);
        return false;
    }
    const Folder files = openPart(trash, "files", false);
    const Folder info = openPart(trash, "info", false);
    QStringList left;

    if (files.isOpen()) {
        const Folder expunged = openPart(trash, "expunged", true);
        for (const QByteArray& name : files.names()) {
            // Into expunged/ first: a file there is known to be on its way out.
            const bool moved = expunged.isOpen() && removeEntry(expunged.fd(), name)
                && ::renameat(files.fd(), name.constData(), expunged.fd(), name.constData()) == 0;
            if (!removeEntry(moved ? expunged.fd() : files.fd(), name)) {
                left << displayName(name);
                continue;
            }
            if (info.isOpen())
                ::unlinkat(info.fd(), (name + kInfoSuffix).constData(), 0);
        }
    }
    // Leftovers of an earlier emptying, and descriptions whose file is gone.
    const Folder expunged = openPart(trash, "expunged", false);
    if (expunged.isOpen())
        for (const QByteArray& name : expunged.names())
            if (!removeEntry(expunged.fd(), name))
                left << displayName(name);
    if (info.isOpen())
        for (const QByteArray& name : info.names()) {
            if (!name.endsWith(kInfoSuffix))
                continue;
            const QByteArray file = name.chopped(kInfoSuffix.size());
            if (!files.isOpen() || !files.has(file))
                ::unlinkat(info.fd(), name.constData(), 0);
        }
    ::unlinkat(trash, "directorysizes", 0);

    bool stayed = false;
    if (files.isOpen() && !files.names().empty())
        stayed = true;
    if (expunged.isOpen() && !expunged.names().empty())
        stayed = true;
    if (info.isOpen())
        for (const QByteArray& name : info.names())
            stayed = stayed || name.endsWith(kInfoSuffix);
    ::close(trash);
    if (!stayed)
        return true;
    if (error)
        *error = left.isEmpty() ? QStringLiteral("entries stayed in the trash")
                                : QStringLiteral("could not remove %1").arg(left.join(QStringLiteral(", ")));
    return false;
}

} // namespace Trash
