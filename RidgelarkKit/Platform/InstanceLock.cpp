/*
 * Lets one process hold an flock for a profile and answer later starts over a local socket.
 * acquire() comes first: listen() refuses without the lock, because it deletes whatever socket
 * stands at the name. A process told heldElsewhere calls requestActivation() instead, which sends
 * one line to the holder and waits; the holder answers and emits activationRequested(). Both sides
 * derive the same two paths from folder and profile key, so they need no other contact.
 */
#include "Platform/InstanceLock.h"

#include "Platform/Log.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const Logger& lockLog()
{
    static const Logger log(QStringLiteral("Instance"));
    return log;
}

// The newline ends a message on the stream; the terminating zero is not sent, so a request is 5
// bytes.
constexpr char kRequest[] = "open\n";
constexpr char kAnswer[] = "ok\n";

} // namespace

InstanceLock::InstanceLock(QString folder, const QString& profileKey, QObject* parent)
    : QObject(parent), folder_(std::move(folder))
{
    // Hashing keeps odd characters of the key out of the file name and its length fixed: 24
    // characters of prefix, 16 of hash and ".sock" make 45, which matters because a socket address
    // holds only a short path.
    const QByteArray hash = QCryptographicHash::hash(profileKey.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    baseName_ = QStringLiteral("org.ridgelark.Ridgelark-") + QString::fromLatin1(hash);
}

InstanceLock::~InstanceLock()
{
    // The socket goes while the lock is still held; removed later, it could already be the one a
    // new holder has made at the same path.
    stopListening();
    if (fd_ >= 0)
        ::close(fd_); // releases the lock
}

QString InstanceLock::lockPath() const
{
    return QDir(folder_).filePath(baseName_ + QStringLiteral(".lock"));
}

QString InstanceLock::socketPath() const
{
    return QDir(folder_).filePath(baseName_ + QStringLiteral(".sock"));
}

InstanceLock::State InstanceLock::acquire()
{
    // Opening the file again would give a second open file description, whose flock conflicts with
    // our own and would read as heldElsewhere.
    if (fd_ >= 0)
        return State::held;
    const QByteArray path = QFile::encodeName(lockPath());
    // No O_TRUNC, as the file may hold the process id of a running holder. O_CLOEXEC keeps started
    // programs from inheriting the descriptor and with it the lock.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) {
        lockLog().error(QStringLiteral("Cannot open the instance lock %1: %2").arg(lockPath(), QString::fromLocal8Bit(std::strerror(errno))));
        return State::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved first, since close() may overwrite errno.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return State::heldElsewhere;
        lockLog().error(QStringLiteral("Cannot take the instance lock %1: %2").arg(lockPath(), QString::fromLocal8Bit(std::strerror(error))));
        return State::unavailable;
    }
    fd_ = fd;
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    // Without the truncation a shorter number leaves old digits behind: "678\n" over "12345\n"
    // would read "678\n5\n". A failed write costs only the answer of holderPid(), not the lock.
    if (::ftruncate(fd_, 0) == 0)
        (void)!::pwrite(fd_, pid.constData(), size_t(pid.size()), 0);
    return State::held;
}

qint64 InstanceLock::holderPid() const
{
    QFile file(lockPath());
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    // The file outlives its writer, so the number means something only while the lock is held
    // elsewhere.
    const qint64 pid = file.read(32).trimmed().toLongLong(&ok);
    return ok && pid > 0 ? pid : 0;
}

bool InstanceLock::listen()
{
    if (fd_ < 0)
        return false;
    if (server_)
        return true;
    // Whatever socket is left at the name belongs to a copy that has ended: we hold the lock.
    QLocalServer::removeServer(socketPath());
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath())) {
        lockLog().error(QStringLiteral("Cannot listen for later starts at %1: %2").arg(socketPath(), server->errorString()));
        delete server;
        return false;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // One short line; anything longer is not a request of ours.
                if (!socket->canReadLine()) {
                    if (socket->bytesAvailable() > 64)
                        socket->abort();
                    return;
                }
                const QByteArray line = socket->readLine(64);
                if (line == kRequest) {
                    socket->write(kAnswer);
                    // Sent before the signal, so slow slots do not use up the time the other
                    // process waits.
                    socket->flush();
                    emit activationRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

void InstanceLock::stopListening()
{
    if (!server_)
        return;
    delete server_;
    server_ = nullptr;
    QFile::remove(socketPath());
}

bool InstanceLock::requestActivation(int timeoutMs) const
{
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path needs room for its terminating zero, hence >=.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    bool answered = false;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && ::send(fd, kRequest, sizeof kRequest - 1, MSG_NOSIGNAL) == ssize_t(sizeof kRequest - 1)) {
        pollfd p{fd, POLLIN, 0};
        // At most 7 of the 8 zeroed bytes are filled, so strcmp() finds an end.
        char buffer[8] = {};
        if (::poll(&p, 1, timeoutMs) == 1 && ::recv(fd, buffer, sizeof buffer - 1, 0) > 0)
            answered = std::strcmp(buffer, kAnswer) == 0;
    }
    ::close(fd);
    return answered;
}
