#include "Platform/Process/InstanceLock.h"

#include "Platform/Core/Log.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSocketNotifier>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const Logger& lockLog()
{
    static const Logger log(QStringLiteral("Instance"));
    return log;
}

constexpr char kRequest[] = "open\n";
constexpr char kAnswer[] = "ok\n";
constexpr char kLockName[] = "org.ridgelark.Ridgelark.lock";
// How long a start waits for a copy that holds a name to listen on it (the holder listens right
// after it binds), and between two tries.
constexpr int kListenWaitMs = 1000;
constexpr int kRetryMs = 20;

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A process that may hold a profile or ask its holder: this user, the administrator (a copy run
// with sudo on this profile), or the folder's owner. Another user's process that took a profile's
// name neither keeps this copy out nor opens its panel.
bool mayShareTheProfile(uid_t peer, uid_t folderOwner)
{
    return peer == ::geteuid() || peer == 0 || peer == folderOwner;
}

socklen_t abstractAddress(const QByteArray& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    // A leading NUL puts the name in the abstract namespace; its length is part of the name.
    const size_t length = std::min(size_t(name.size()), sizeof address.sun_path - 1);
    std::memcpy(address.sun_path + 1, name.constData(), length);
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + length);
}

std::optional<ucred> peerOf(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0)
        return std::nullopt;
    return credentials;
}

// The socket file that stands for the folder with this identity in the session folder.
QByteArray sessionSocketName(const QString& identity)
{
    QString name = identity;
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QStringLiteral("org.ridgelark.Ridgelark-%1.socket").arg(name).toLatin1();
}

// The address of `name` in the folder open at `folderFd`, reached through the descriptor (so the
// address is short and leads to the folder that was checked, whatever its path). 0 when too long.
socklen_t pathAddress(int folderFd, const QByteArray& name, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    const QByteArray path = "/proc/self/fd/" + QByteArray::number(folderFd) + '/' + name;
    if (size_t(path.size()) >= sizeof address.sun_path)
        return 0;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + size_t(path.size()) + 1);
}

// Opens the session folder where it is private (this user's, no access for others), so that no
// other user can put a socket in it: -1 elsewhere.
int openPrivateFolder(const QString& folder)
{
    if (folder.isEmpty())
        return -1;
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Connects to whoever listens at the address without ever blocking: a holder that keeps its queue
// full makes this wait no longer than `deadline`. -1 with errno when nobody listens there
// (ECONNREFUSED, ENOENT: the name is free, or taken by a socket that does not listen yet) or when
// the queue stayed full (ETIMEDOUT).
int connectWithin(const sockaddr_un& address, socklen_t length, const QDeadlineTimer& deadline)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return -1;
    int error = 0;
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0)
            return fd;
        error = errno;
        if (error == EINTR)
            continue;
        if (error == EISCONN)
            return fd;
        if (error == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int ready;
            do
                ready = ::poll(&p, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
            while (ready < 0 && errno == EINTR);
            socklen_t size = sizeof error;
            if (ready != 1)
                error = ETIMEDOUT;
            else if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0)
                return fd;
            break;
        }
        if (error != EAGAIN)
            break;
        // The listener's queue is full: try again until the deadline.
        if (deadline.hasExpired()) {
            error = ETIMEDOUT;
            break;
        }
        QThread::msleep(ulong(std::clamp<qint64>(deadline.remainingTime(), 1, kRetryMs)));
    }
    ::close(fd);
    errno = error;
    return -1;
}

// Connects as connectWithin() does, again and again while nobody listens yet (a holder between
// its bind and its listen, or one that has not made its socket yet), until the deadline.
int connectOnceListening(const sockaddr_un& address, socklen_t length, const QDeadlineTimer& deadline)
{
    for (;;) {
        const int fd = connectWithin(address, length, deadline);
        if (fd >= 0 || (errno != ECONNREFUSED && errno != ENOENT) || deadline.hasExpired())
            return fd;
        QThread::msleep(ulong(std::clamp<qint64>(deadline.remainingTime(), 1, kRetryMs)));
    }
}

// Whether `path` still names the file open at `fd` (another start may have put a new file there
// since it was opened): a lock counts only on the file at the name.
bool namesFile(const QByteArray& path, int fd)
{
    struct stat atName {}, opened {};
    return ::lstat(path.constData(), &atName) == 0 && ::fstat(fd, &opened) == 0 && atName.st_dev == opened.st_dev
        && atName.st_ino == opened.st_ino;
}

// Puts a new, locked lock file at `path` in place of whatever is there: a new file is made beside
// it and renamed over the name, so the old one (a link, another user's file, a pipe) is never
// opened, followed or written. Fails where the folder may not be written, or on a folder at the name.
int replaceLockFile(const QByteArray& path)
{
    QByteArray made = path + ".XXXXXX";
    const int fd = ::mkostemp(made.data(), O_CLOEXEC);
    if (fd < 0)
        return -1;
    // Locked before it has the name, so no other start finds it free there.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(made.constData(), path.constData()) != 0) {
        const int error = errno;
        ::unlink(made.constData());
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Opens and locks the lock file at `path`: read-write where this user may, else read-only (an
// advisory lock needs no more), made where missing. A link at the name is never followed, and
// only a regular file of one link counts: where there is none (a link, a device, a pipe, a file
// this user may not even read, or one with other links such as someone's note linked at the
// name), a new file takes the name where the folder may be written (replaceLockFile); a file
// with other links that cannot be replaced is still locked. The file's content is never read or
// written. -1 with errno set when there is none to take (EWOULDBLOCK: another process holds it;
// EEXIST: it is a file of `held`, which this copy holds under another name).
int takeLockFile(const QString& lockPath, const QList<int>& held)
{
    const QByteArray path = QFile::encodeName(lockPath);
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    const auto sameFile = [](int a, int b) {
        struct stat first {}, second {};
        return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev
            && first.st_ino == second.st_ino;
    };
    for (int attempt = 0; attempt < 4; ++attempt) {
        int fd = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0600);
        int error = errno;
        if (fd < 0 && (error == EACCES || error == EPERM || error == EROFS)) {
            fd = ::open(path.constData(), O_RDONLY | flags);
            if (fd < 0 && errno != ENOENT) // missing: the reason stays that it could not be made
                error = errno;
        }
        struct stat info {};
        if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
            ::close(fd);
            fd = -1;
            error = EPERM;
        }
        bool locked = false;
        if (fd < 0 || info.st_nlink > 1) {
            if (const int made = replaceLockFile(path); made >= 0) {
                if (fd >= 0)
                    ::close(fd);
                fd = made;
                locked = true;
            } else if (fd < 0) {
                errno = error; // why the file at the name could not be used
                return -1;
            }
        }
        if (std::any_of(held.cbegin(), held.cend(), [&](int other) { return sameFile(fd, other); })) {
            ::close(fd);
            errno = EEXIST;
            return -1;
        }
        if (!locked && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            error = errno;
            ::close(fd);
            errno = error;
            return -1;
        }
        if (namesFile(path, fd))
            return fd;
        ::close(fd); // replaced meanwhile: take the file there now
    }
    errno = EAGAIN;
    return -1;
}

} // namespace

InstanceLock::InstanceLock(QStringList lockFolders, QString sessionFolder, QObject* parent)
    : QObject(parent), lockFolders_(std::move(lockFolders)), sessionFolder_(std::move(sessionFolder))
{
}

InstanceLock::InstanceLock(const QString& folder, QObject* parent) : InstanceLock(QStringList{folder}, folder, parent)
{
}

InstanceLock::~InstanceLock()
{
    release();
}

void InstanceLock::release()
{
    stopListening();
    // The session folder's sockets go while the locks are held, so none of a later copy's is removed.
    for (const SessionSocket& socket : std::as_const(sessionSockets_)) {
        struct stat atName {};
        if (::fstatat(sessionFolderFd_, socket.name.constData(), &atName, AT_SYMLINK_NOFOLLOW) == 0 && S_ISSOCK(atName.st_mode)
            && atName.st_dev == socket.device && atName.st_ino == socket.inode)
            ::unlinkat(sessionFolderFd_, socket.name.constData(), 0);
    }
    sessionSockets_.clear();
    if (sessionFolderFd_ >= 0)
        ::close(sessionFolderFd_);
    sessionFolderFd_ = -1;
    for (const Listener& listener : std::as_const(listeners_))
        ::close(listener.fd); // frees the name
    listeners_.clear();
    for (const int fd : std::as_const(fds_))
        ::close(fd); // releases the lock
    fds_.clear();
    heldPaths_.clear();
}

namespace {

std::optional<struct stat> folderInfo(const QString& folder)
{
    struct stat info {};
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return info;
}

QString identityOf(const struct stat& info)
{
    return QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

} // namespace

QString InstanceLock::folderIdentity(const QString& folder)
{
    const std::optional<struct stat> info = folderInfo(folder);
    return info ? identityOf(*info) : QString();
}

QByteArray InstanceLock::socketName(const QString& identity)
{
    return "org.ridgelark.Ridgelark/" + identity.toLatin1();
}

QList<InstanceLock::Folder> InstanceLock::distinctFolders() const
{
    QList<Folder> folders;
    for (const QString& path : lockFolders_) {
        Folder folder;
        folder.path = path;
        if (const std::optional<struct stat> info = folderInfo(path)) {
            folder.identity = identityOf(*info);
            folder.owner = info->st_uid;
            if (std::any_of(folders.cbegin(), folders.cend(), [&](const Folder& f) { return f.identity == folder.identity; }))
                continue; // the same folder by another name: one lock
        }
        folders << folder;
    }
    return folders;
}

QStringList InstanceLock::lockPaths() const
{
    QStringList paths;
    for (const Folder& folder : distinctFolders())
        paths << QDir(folder.path).filePath(QLatin1String(kLockName));
    return paths;
}

QString InstanceLock::runtimeLockPath(const QString& folder) const
{
    const QString identity = folderIdentity(folder);
    if (identity.isEmpty() || sessionFolder_.isEmpty())
        return QString();
    QString name = identity;
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QDir(sessionFolder_).filePath(QStringLiteral("org.ridgelark.Ridgelark-%1.lock").arg(name));
}

InstanceLock::State InstanceLock::acquire()
{
    if (!fds_.isEmpty() || !listeners_.isEmpty())
        return State::held;
    heldElsewhere_ = Folder{};
    reach_ = Reach::nowhere;
    holderPid_ = 0;
    const auto heldElsewhere = [this](const Folder& folder, Reach reach, qint64 pid) {
        release();
        heldElsewhere_ = folder;
        reach_ = reach;
        holderPid_ = pid;
        return State::heldElsewhere;
    };
    QList<Folder> folders = distinctFolders();

    // The folders' names first, in the same order in every copy, so that of two starts at once
    // one takes them all. Each socket listens from here on: a later start's request waits in its
    // queue until the event loop runs.
    std::sort(folders.begin(), folders.end(), [](const Folder& a, const Folder& b) { return a.identity < b.identity; });
    for (const Folder& folder : std::as_const(folders)) {
        if (folder.identity.isEmpty())
            continue;
        sockaddr_un address{};
        const socklen_t length = abstractAddress(socketName(folder.identity), address);
        const QDeadlineTimer deadline(kListenWaitMs);
        for (;;) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) {
                lockLog().error(QStringLiteral("Cannot make the instance socket: %1").arg(errorText(errno)));
                break;
            }
            if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && ::listen(fd, SOMAXCONN) == 0) {
                listeners_ << Listener{fd, folder.owner};
                break;
            }
            const int error = errno;
            ::close(fd);
            if (error != EADDRINUSE) {
                lockLog().error(QStringLiteral("Cannot bind the instance socket of %1: %2").arg(folder.path, errorText(error)));
                break;
            }
            // Taken: by the running copy, or by another process. Anyone may take an abstract
            // name, so only a holder shown to be one that may share the profile counts; for any
            // other (another user's, one that does not listen or keeps its queue full) the lock
            // files decide.
            const int probe = connectWithin(address, length, deadline);
            if (probe >= 0) {
                const std::optional<ucred> peer = peerOf(probe);
                ::close(probe);
                if (peer && mayShareTheProfile(peer->uid, folder.owner))
                    return heldElsewhere(folder, Reach::byName, qint64(peer->pid));
                lockLog().error(QStringLiteral("The instance socket of %1 is taken by another user's process (pid %2)")
                                    .arg(folder.path)
                                    .arg(peer ? qint64(peer->pid) : 0));
                break;
            }
            // Nobody listens: a copy between its bind and its listen, or one that has just ended
            // (then the name is free for this one).
            if (const int why = errno; why != ECONNREFUSED || deadline.hasExpired()) {
                lockLog().error(QStringLiteral("The instance socket of %1 is taken by a process that does not answer: %2")
                                    .arg(folder.path, errorText(why == ECONNREFUSED ? ETIMEDOUT : why)));
                break;
            }
            QThread::msleep(kRetryMs);
        }
    }

    // The files: each folder's own, and the session folder's that stands for it.
    for (const Folder& folder : std::as_const(folders)) {
        QStringList candidates{QDir(folder.path).filePath(QLatin1String(kLockName))};
        if (const QString session = runtimeLockPath(folder.path); !session.isEmpty())
            candidates << session;
        for (const QString& lockPath : std::as_const(candidates)) {
            const int fd = takeLockFile(lockPath, fds_);
            if (fd >= 0 || errno == EEXIST) {
                if (fd >= 0)
                    fds_ << fd;
                heldPaths_ << lockPath;
                continue;
            }
            if (errno == EWOULDBLOCK) {
                // Held by a copy this one could not reach by the folder's name (the name is in
                // another network namespace, or another user's process took it): it is asked at
                // its socket in the session folder, where it has one.
                heldElsewhere(folder, Reach::nowhere, 0);
                const int folderFd = openPrivateFolder(sessionFolder_);
                sockaddr_un address{};
                const socklen_t length = folderFd < 0 ? 0 : pathAddress(folderFd, sessionSocketName(folder.identity), address);
                const int probe = length == 0 ? -1 : connectOnceListening(address, length, QDeadlineTimer(kListenWaitMs));
                if (folderFd >= 0)
                    ::close(folderFd);
                if (probe >= 0) {
                    const std::optional<ucred> peer = peerOf(probe);
                    ::close(probe);
                    if (peer && mayShareTheProfile(peer->uid, folder.owner)) {
                        reach_ = Reach::bySessionSocket;
                        holderPid_ = peer->pid;
                    }
                }
                return State::heldElsewhere;
            }
            lockLog().error(QStringLiteral("Cannot take the instance lock %1: %2").arg(lockPath, errorText(errno)));
        }
    }
    if (fds_.isEmpty() && listeners_.isEmpty())
        return State::unavailable;
    bindSessionSockets(folders);
    return State::held;
}

void InstanceLock::bindSessionSockets(const QList<Folder>& folders)
{
    sessionFolderFd_ = openPrivateFolder(sessionFolder_);
    if (sessionFolderFd_ < 0) {
        if (!sessionFolder_.isEmpty())
            lockLog().info(QStringLiteral("The session folder %1 is not private: a start in another network namespace cannot ask this copy")
                               .arg(sessionFolder_));
        return;
    }
    for (const Folder& folder : folders) {
        if (folder.identity.isEmpty())
            continue;
        // Made under a name of its own, listening, and then renamed into place, so a start never
        // finds a socket at the name that does not listen. What the name held is a socket an
        // earlier copy left (no running copy has one: this copy holds the profile's locks).
        const QByteArray name = sessionSocketName(folder.identity);
        const QByteArray made = name + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        sockaddr_un address{};
        const socklen_t length = pathAddress(sessionFolderFd_, made, address);
        const int fd = length == 0 ? -1 : ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        struct stat atName {}, ours {};
        const bool free = ::fstatat(sessionFolderFd_, name.constData(), &atName, AT_SYMLINK_NOFOLLOW) == 0
            ? S_ISSOCK(atName.st_mode)
            : errno == ENOENT;
        bool bound = false;
        if (fd >= 0 && free && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
            bound = true;
            if (::listen(fd, SOMAXCONN) == 0 && ::fstatat(sessionFolderFd_, made.constData(), &ours, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISSOCK(ours.st_mode) && ::renameat(sessionFolderFd_, made.constData(), sessionFolderFd_, name.constData()) == 0) {
                listeners_ << Listener{fd, folder.owner};
                sessionSockets_ << SessionSocket{name, ours.st_dev, ours.st_ino};
                continue;
            }
        }
        lockLog().error(QStringLiteral("Cannot make the instance socket of %1 in %2: %3")
                            .arg(folder.path, sessionFolder_, free ? errorText(errno) : QStringLiteral("something else has its name")));
        if (bound)
            ::unlinkat(sessionFolderFd_, made.constData(), 0);
        if (fd >= 0)
            ::close(fd);
    }
}

bool InstanceLock::listen()
{
    if (listeners_.isEmpty())
        return false;
    for (Listener& listener : listeners_) {
        if (listener.notifier)
            continue;
        listener.notifier = new QSocketNotifier(listener.fd, QSocketNotifier::Read, this);
        connect(listener.notifier, &QSocketNotifier::activated, this,
                [this, fd = listener.fd, owner = listener.folderOwner] { acceptConnections(fd, owner); });
    }
    return true;
}

void InstanceLock::acceptConnections(int listenFd, uid_t folderOwner)
{
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN: none left
        }
        const std::optional<ucred> peer = peerOf(fd);
        if (!peer || !mayShareTheProfile(peer->uid, folderOwner)) {
            ::close(fd);
            continue;
        }
        Connection connection;
        connection.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection.notifier, &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
        connections_.insert(fd, connection);
        readFrom(fd); // a request queued while this copy started is there already
    }
}

void InstanceLock::readFrom(int fd)
{
    auto it = connections_.find(fd);
    if (it == connections_.end())
        return;
    char buffer[128];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) { // the other side went away
            closeConnection(fd);
            return;
        }
        it->received.append(buffer, n);
        if (it->received.contains('\n'))
            break;
        // One short line; anything longer is not a request of ours.
        if (it->received.size() > 64) {
            closeConnection(fd);
            return;
        }
    }
    const qsizetype end = it->received.indexOf('\n');
    if (end < 0)
        return;
    const bool isRequest = it->received.left(end + 1) == kRequest;
    if (isRequest)
        (void)!::send(fd, kAnswer, sizeof kAnswer - 1, MSG_NOSIGNAL);
    closeConnection(fd);
    if (isRequest)
        emit activationRequested();
}

void InstanceLock::closeConnection(int fd)
{
    const auto it = connections_.find(fd);
    if (it == connections_.end())
        return;
    delete it->notifier;
    connections_.erase(it);
    ::close(fd);
}

void InstanceLock::stopListening()
{
    for (const int fd : connections_.keys())
        closeConnection(fd);
    // The sockets keep their names until the locks go: a start meanwhile still finds this copy.
    for (Listener& listener : listeners_) {
        delete listener.notifier;
        listener.notifier = nullptr;
    }
}

bool InstanceLock::requestActivation(int timeoutMs) const
{
    if (reach_ == Reach::nowhere)
        return false; // held through a file only: no socket to ask at
    const QDeadlineTimer deadline(timeoutMs);
    sockaddr_un address{};
    socklen_t length = 0;
    int folderFd = -1;
    if (reach_ == Reach::byName) {
        length = abstractAddress(socketName(heldElsewhere_.identity), address);
    } else if ((folderFd = openPrivateFolder(sessionFolder_)) >= 0) {
        length = pathAddress(folderFd, sessionSocketName(heldElsewhere_.identity), address);
    }
    // The socket may be there before its holder listens (between its bind and its listen): try
    // again until it does.
    const int fd = length == 0 ? -1 : connectOnceListening(address, length, deadline);
    if (folderFd >= 0)
        ::close(folderFd);
    if (fd < 0)
        return false;
    bool answered = false;
    const std::optional<ucred> peer = peerOf(fd);
    if (peer && mayShareTheProfile(peer->uid, heldElsewhere_.owner)
        && ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == ssize_t(sizeof kRequest - 1)) {
        char buffer[8] = {};
        qsizetype received = 0;
        // The answer comes once the holder's event loop runs.
        while (received < qsizetype(sizeof kAnswer - 1)) {
            pollfd p{fd, POLLIN, 0};
            const int ready = ::poll(&p, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready != 1)
                break;
            const ssize_t n = ::recv(fd, buffer + received, sizeof buffer - 1 - size_t(received), 0);
            if (n <= 0)
                break;
            received += n;
        }
        answered = std::strcmp(buffer, kAnswer) == 0;
    }
    ::close(fd);
    return answered;
}
