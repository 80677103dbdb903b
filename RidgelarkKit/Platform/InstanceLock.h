#pragma once
// One running copy per profile. The first copy holds an advisory lock on a file named after the
// profile, kept in the profile's own folder, and listens on a local socket in a session folder; a
// later start on the same profile finds the lock taken and asks the holder, through that socket,
// to open its panel. The lock file names the holder's process and socket, so a later start whose
// session folder differs (another or no XDG_RUNTIME_DIR) still finds both. The listening socket
// costs nothing while nobody connects: no timer, no polling.
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

class InstanceLock : public QObject {
    Q_OBJECT
public:
    enum class State { held, heldElsewhere, unavailable };

    // `lockFolder` holds the lock file (the profile's configuration folder), `socketFolder` the
    // socket (a private per-user folder such as $XDG_RUNTIME_DIR); `profileKey` tells profiles
    // apart (any text; only its hash is used).
    InstanceLock(QString lockFolder, QString socketFolder, const QString& profileKey, QObject* parent = nullptr);
    // Lock file and socket in one folder.
    InstanceLock(const QString& folder, const QString& profileKey, QObject* parent = nullptr);
    ~InstanceLock() override;

    // Takes the lock without waiting; needs no event loop. Held: this copy is the first (the lock
    // lasts until the object or the process ends). HeldElsewhere: another process holds it.
    // Unavailable: the lock file cannot be made; the caller runs without one.
    State acquire();
    // The process id written by the holder, 0 when unknown.
    qint64 holderPid() const;
    // The holder's socket as its lock file names it; empty when unknown.
    QString holderSocketPath() const;

    // While held: accepts requests from later starts and emits activationRequested() for each.
    // Needs a Qt application object. False when the socket cannot be set up.
    bool listen();
    void stopListening();
    // While held elsewhere: asks the holder to open its panel and waits up to `timeoutMs` for its
    // answer, at the socket the lock file names (else at socketPath()). True when it answered.
    bool requestActivation(int timeoutMs = 2000) const;

    QString lockPath() const;
    QString socketPath() const;

signals:
    void activationRequested();

private:
    QString lockFolder_;
    QString socketFolder_;
    QString baseName_;
    void acceptConnections();
    void readFrom(int fd);
    void closeConnection(int fd);

    int fd_ = -1;
    int listenFd_ = -1;
    QSocketNotifier* listenNotifier_ = nullptr;
    struct Connection {
        QSocketNotifier* notifier = nullptr;
        QByteArray received;
    };
    QHash<int, Connection> connections_;
};
