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

QStringList InstanceLock::lockPaths() const
{
    QStringList paths;
    QStringList seen;
    for (const QString& folder : lockFolders_) {
        const QString identity = folderIdentity(folder);
        if (!identity.isEmpty()) {
            if (seen.contains(identity))
                continue; // the same folder by another name: one lock
            seen << identity;
        }
        paths << QDir(folder).filePath(QStringLiteral("org.ridgelark.Ridgelark.lock"));
    }
    return paths;
}

QString InstanceLock::socketPath() const
{
    return QDir(socketFolder_).filePath(baseName_ + QStringLiteral(".sock"));
}

InstanceLock::State InstanceLock::acquire()
{
    if (!fds_.isEmpty())
        return State::held;
    heldElsewherePath_.clear();
    QList<int> taken;
    const auto releaseTaken = [&taken] {
        for (const int fd : std::as_const(taken))
            ::close(fd);
    };
    const QStringList paths = lockPaths();
    for (const QString& lockPath : paths) {
        const QByteArray path = QFile::encodeName(lockPath);
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
        if (fd < 0) {
            lockLog().error(QStringLiteral("Cannot open the instance lock %1: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(errno))));
            releaseTaken();
            return State::unavailable;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            releaseTaken();
            if (error == EWOULDBLOCK) {
                heldElsewherePath_ = lockPath;
                return State::heldElsewhere;
            }
            lockLog().error(QStringLiteral("Cannot take the instance lock %1: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(error))));
            return State::unavailable;
        }
        taken << fd;
    }
    if (taken.isEmpty())
        return State::unavailable;
    fds_ = taken;
    // "<pid>\n<socket path>\n": what a later start needs to reach this copy.
    const QByteArray holder = QByteArray::number(qint64(::getpid())) + '\n' + QFile::encodeName(socketPath()) + '\n';
    for (const int fd : std::as_const(fds_))
        if (::ftruncate(fd, 0) == 0)
            (void)!::pwrite(fd, holder.constData(), size_t(holder.size()), 0);
    return State::held;
}

namespace {

// The first two lines of a lock file: the holder's process id and socket path.
QList<QByteArray> holderLines(const QString& lockPath)
{
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(4096).split('\n');
}

} // namespace

qint64 InstanceLock::holderPid() const
{
    const QList<QByteArray> lines = holderLines(heldElsewherePath_.isEmpty() ? lockPaths().value(0) : heldElsewherePath_);
    bool ok = false;
    const qint64 pid = lines.isEmpty() ? 0 : lines.first().trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

QString InstanceLock::holderSocketPath() const
{
    const QList<QByteArray> lines = holderLines(heldElsewherePath_.isEmpty() ? lockPaths().value(0) : heldElsewherePath_);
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
