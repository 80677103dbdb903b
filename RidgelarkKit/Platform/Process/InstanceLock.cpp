#include "Platform/Process/InstanceLock.h"

#include "Platform/Core/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

} // namespace

InstanceLock::InstanceLock(QStringList lockFolders, QString socketFolder, QObject* parent)
    : QObject(parent), lockFolders_(std::move(lockFolders)), socketFolder_(std::move(socketFolder))
{
    // The socket is named after the first folder, as it is, so every spelling of it finds one name.
    const QString first = lockFolders_.value(0);
    const QString identity = folderIdentity(first);
    const QByteArray key = identity.isEmpty() ? QFile::encodeName(QDir::cleanPath(first)) : identity.toLatin1();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    baseName_ = QStringLiteral("org.ridgelark.Ridgelark-") + QString::fromLatin1(hash);
}

InstanceLock::InstanceLock(const QString& folder, QObject* parent) : InstanceLock(QStringList{folder}, folder, parent)
{
}

InstanceLock::~InstanceLock()
{
    stopListening();
    for (const int fd : std::as_const(fds_))
        ::close(fd); // releases the lock
}

QString InstanceLock::folderIdentity(const QString& folder)
{
    struct stat info {};
    if (folder.isEmpty() || ::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(info.st_dev)).arg(quint64(info.st_ino));
}

QStringList InstanceLock::distinctFolders() const
{
    QStringList folders;
    QStringList seen;
    for (const QString& folder : lockFolders_) {
        const QString identity = folderIdentity(folder);
        if (!identity.isEmpty()) {
            if (seen.contains(identity))
                continue; // the same folder by another name: one lock
            seen << identity;
        }
        folders << folder;
    }
    return folders;
}

QStringList InstanceLock::lockPaths() const
{
    QStringList paths;
    for (const QString& folder : distinctFolders())
        paths << QDir(folder).filePath(QLatin1String(kLockName));
    return paths;
}

QString InstanceLock::socketPath() const
{
    return QDir(socketFolder_).filePath(baseName_ + QStringLiteral(".sock"));
}

namespace {

// Opens the lock file at `path` for reading and writing, making it when missing. A link at the
// name is never followed, and only a regular file of this user's counts: a device, a pipe or a
// folder in its place is no lock. -1 with errno set when there is none to take.
int openLockFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::getuid()) {
        ::close(fd);
        errno = EPERM;
        return -1;
    }
    return fd;
}

// The first two lines of a lock file: the holder's process id and socket path. Read as the lock
// is opened: never through a link, never from anything but a regular file (a pipe would wait).
QList<QByteArray> holderLines(const QString& lockPath)
{
    if (lockPath.isEmpty())
        return {};
    const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return {};
    QByteArray text;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        text.resize(4096);
        const ssize_t n = ::pread(fd, text.data(), size_t(text.size()), 0);
        text.resize(n > 0 ? qsizetype(n) : 0);
    }
    ::close(fd);
    return text.split('\n');
}

} // namespace

QString InstanceLock::runtimeLockPath(const QString& folder) const
{
    const QString identity = folderIdentity(folder);
    if (identity.isEmpty() || socketFolder_.isEmpty())
        return QString();
    QString name = identity;
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return QDir(socketFolder_).filePath(QStringLiteral("org.ridgelark.Ridgelark-%1.lock").arg(name));
}

InstanceLock::State InstanceLock::acquire()
{
    if (!fds_.isEmpty())
        return State::held;
    heldElsewherePath_.clear();
    heldPaths_.clear();
    QList<int> taken;
    QStringList takenPaths;
    const auto releaseTaken = [&taken] {
        for (const int fd : std::as_const(taken))
            ::close(fd);
    };
    // Two locks per folder: its file in the folder, and one in the session folder named after what
    // the folder is. Every lock that can be made is taken: a folder this user may not write, or a
    // link (never followed) or anything but a file of this user's at a lock's name, leaves the
    // other lock of that folder, and the other folder's, to find the running copy by; the session
    // folder's also catches a later start of the same session when the folder's own file was
    // swapped for a link. A copy that holds some of them and finds none held elsewhere runs.
    const QStringList folders = distinctFolders();
    for (const QString& folder : folders) {
        QStringList candidates{QDir(folder).filePath(QLatin1String(kLockName))};
        if (const QString session = runtimeLockPath(folder); !session.isEmpty())
            candidates << session;
        for (const QString& lockPath : std::as_const(candidates)) {
            const int fd = openLockFile(lockPath);
            if (fd < 0) {
                lockLog().error(QStringLiteral("Cannot open the instance lock %1: %2")
                                    .arg(lockPath, QString::fromLocal8Bit(std::strerror(errno))));
                continue;
            }
            if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
                const int error = errno;
                ::close(fd);
                if (error == EWOULDBLOCK) {
                    releaseTaken();
                    heldElsewherePath_ = lockPath;
                    return State::heldElsewhere;
                }
                lockLog().error(QStringLiteral("Cannot take the instance lock %1: %2")
                                    .arg(lockPath, QString::fromLocal8Bit(std::strerror(error))));
                continue;
            }
            taken << fd;
            takenPaths << lockPath;
        }
    }
    if (taken.isEmpty())
        return State::unavailable;
    fds_ = taken;
    heldPaths_ = takenPaths;
    // "<pid>\n<socket path>\n": what a later start needs to reach this copy.
    const QByteArray holder = QByteArray::number(qint64(::getpid())) + '\n' + QFile::encodeName(socketPath()) + '\n';
    for (const int fd : std::as_const(fds_))
        if (::ftruncate(fd, 0) == 0)
            (void)!::pwrite(fd, holder.constData(), size_t(holder.size()), 0);
    return State::held;
}

qint64 InstanceLock::holderPid() const
{
    const QList<QByteArray> lines = holderLines(heldElsewherePath_.isEmpty() ? heldPaths_.value(0) : heldElsewherePath_);
    bool ok = false;
    const qint64 pid = lines.isEmpty() ? 0 : lines.first().trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

QString InstanceLock::holderSocketPath() const
{
    const QList<QByteArray> lines = holderLines(heldElsewherePath_.isEmpty() ? heldPaths_.value(0) : heldElsewherePath_);
    if (lines.size() < 3 || !lines.at(1).startsWith('/')) // a complete second line, an absolute path
        return QString();
    return QFile::decodeName(lines.at(1));
}

namespace {

bool socketAddress(const QString& path, sockaddr_un& address)
{
    const QByteArray native = QFile::encodeName(path);
    address = {};
    address.sun_family = AF_UNIX;
    if (size_t(native.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    return true;
}

} // namespace

bool InstanceLock::listen()
{
    if (fds_.isEmpty())
        return false;
    if (listenFd_ >= 0)
        return true;
    auto fail = [this](const QString& why) {
        lockLog().error(QStringLiteral("Cannot listen for later starts at %1: %2").arg(socketPath(), why));
        return false;
    };
    sockaddr_un address{};
    if (!socketAddress(socketPath(), address))
        return fail(QStringLiteral("The path is too long"));
    // Whatever socket is left at the name belongs to a copy that has ended: we hold the lock.
    ::unlink(address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    // Only this user may connect (the folder is private too).
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    const int bindError = errno;
    if (!bound || ::chmod(address.sun_path, 0600) != 0 || ::listen(fd, 8) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(bound ? errno : bindError));
        ::close(fd);
        if (bound)
            ::unlink(address.sun_path);
        return fail(why);
    }
    listenFd_ = fd;
    listenNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(listenNotifier_, &QSocketNotifier::activated, this, [this] { acceptConnections(); });
    return true;
}

void InstanceLock::acceptConnections()
{
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN: none left
        }
        Connection connection;
        connection.notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(connection.notifier, &QSocketNotifier::activated, this, [this, fd] { readFrom(fd); });
        connections_.insert(fd, connection);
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
    if (listenFd_ < 0)
        return;
    delete listenNotifier_;
    listenNotifier_ = nullptr;
    ::close(listenFd_);
    listenFd_ = -1;
    QFile::remove(socketPath());
}

bool InstanceLock::requestActivation(int timeoutMs) const
{
    const QString holderSocket = holderSocketPath();
    sockaddr_un address{};
    if (!socketAddress(holderSocket.isEmpty() ? socketPath() : holderSocket, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == ssize_t(sizeof kRequest - 1)) {
        pollfd p{fd, POLLIN, 0};
        char buffer[8] = {};
        if (::poll(&p, 1, timeoutMs) == 1 && ::recv(fd, buffer, sizeof buffer - 1, 0) > 0)
            answered = std::strcmp(buffer, kAnswer) == 0;
    }
    ::close(fd);
    return answered;
}
