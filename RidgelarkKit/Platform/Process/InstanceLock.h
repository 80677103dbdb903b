#pragma once
// One running copy per profile. The first copy holds an advisory lock on a file in each of the
// profile's folders (its configuration folder and its data folder), and listens on a local socket
// in a session folder; a later start that shares either folder finds a lock taken and asks the
// holder, through that socket, to open its panel. Each folder has a second lock in the session
// folder, named after what the folder is, which stands alone where the folder's own file cannot
// be made (a folder this user may not write, a link or anything but a file at its name: a link
// is never followed). A folder is known by what it is (its device and inode), not by how its
// path is spelled: a path through a symbolic link, or with "." and ".." in it, reaches the same
// lock. The lock file names the holder's process and socket, so a later start whose session
// folder differs (another or no XDG_RUNTIME_DIR) still finds both. The listening socket costs
// nothing while nobody connects: no timer, no polling.
#include <QHash>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

class InstanceLock : public QObject {
    Q_OBJECT
public:
    enum class State { held, heldElsewhere, unavailable };

    // Each of `lockFolders` (existing folders: the profile's configuration and data folders) holds a
    // lock file; `socketFolder` holds the socket (a private per-user folder such as
    // $XDG_RUNTIME_DIR), named after the first folder.
    InstanceLock(QStringList lockFolders, QString socketFolder, QObject* parent = nullptr);
    // One folder for the lock file and the socket.
    explicit InstanceLock(const QString& folder, QObject* parent = nullptr);
    ~InstanceLock() override;

    // Takes the locks without waiting; needs no event loop. Every lock that can be made is taken.
    // Held: this copy is the first (it holds at least one lock and found none held elsewhere; the
    // locks last until the object or the process ends). HeldElsewhere: another process holds one
    // of them (this copy then holds none). Unavailable: no lock at all could be made, not even in
    // the session folder.
    State acquire();
    // What a folder is, whatever the path's spelling: "<device>:<inode>" of the directory the path
    // leads to (links followed); empty when there is none.
    static QString folderIdentity(const QString& folder);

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

    // The lock files in the folders, one per distinct folder (a folder named twice is locked once).
    QStringList lockPaths() const;
    // The lock file in the session folder that stands for `folder` beside the folder's own (alone
    // where that cannot be made): named after the folder's device and inode. Empty when the
    // folder does not exist.
    QString runtimeLockPath(const QString& folder) const;
    // The lock files this copy holds, after acquire().
    const QStringList& heldPaths() const { return heldPaths_; }
    QString socketPath() const;

signals:
    void activationRequested();

private:
    QStringList lockFolders_;
    QString socketFolder_;
    QString baseName_;
    QString heldElsewherePath_; // the lock file another process holds, after acquire()
    QStringList heldPaths_;     // the lock files this copy holds
    QStringList distinctFolders() const;
    void acceptConnections();
    void readFrom(int fd);
    void closeConnection(int fd);

    QList<int> fds_; // one open, locked file per lock folder while held
    int listenFd_ = -1;
    QSocketNotifier* listenNotifier_ = nullptr;
    struct Connection {
        QSocketNotifier* notifier = nullptr;
        QByteArray received;
    };
    QHash<int, Connection> connections_;
};
