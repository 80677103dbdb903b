#pragma once
// One running copy per profile. The first copy binds, for each of the profile's folders (its
// configuration folder and its data folder), a socket in the abstract namespace named after what
// the folder is (its device and inode): every process of the machine in the same network
// namespace reaches that name, whatever its session, runtime folder or user, no file can delete
// it, and it goes with the process. A later start that shares either folder finds the name taken,
// learns the holder's process from the socket, and asks it there to open its panel. Anyone may
// take an abstract name, so a holder counts only when its credentials show it may share the
// profile (this user, the administrator or the folder's owner); for any other, and for one that
// does not answer, the lock files decide, and no connection ever waits past its deadline.
// Advisory locks on files back the names up: one in each folder and one per folder in the session
// folder. A lock file is opened read-only where it may not be written (a lock needs no more), one
// that cannot be opened at all (another user's, a link, anything but a file) or that has other
// links is replaced by a new file where its folder may be written, and nothing is ever written
// into a lock file. Where the session folder is private, the running copy also listens at a socket
// file there for each folder: a later start that the files keep out but that cannot reach the
// names (one in another network namespace, or one whose names another user took) asks it there.
// A folder is known by what it is, not by how its path is spelled: a path through a symbolic link,
// or with "." and ".." in it, reaches the same lock. The listening sockets cost nothing while
// nobody connects: no timer, no polling.
#include <QHash>
#include <QObject>
#include <QString>
#include <sys/types.h>

class QSocketNotifier;

class InstanceLock : public QObject {
    Q_OBJECT
public:
    enum class State { held, heldElsewhere, unavailable };
    // How long a later start waits for the running copy's answer, which comes once that copy's
    // event loop runs (a copy still starting answers then).
    static constexpr int kAnswerWaitMs = 10000;

    // Each of `lockFolders` (existing folders: the profile's configuration and data folders) is
    // locked; `sessionFolder` (a private per-user folder such as $XDG_RUNTIME_DIR) holds the
    // folders' second lock files.
    InstanceLock(QStringList lockFolders, QString sessionFolder, QObject* parent = nullptr);
    // One folder for the lock file and the session's.
    explicit InstanceLock(const QString& folder, QObject* parent = nullptr);
    ~InstanceLock() override;

    // Takes the locks without waiting for another copy; needs no event loop. Every lock that can
    // be made is taken. Held: this copy is the first (it holds at least one lock and found none
    // held elsewhere; the locks last until the object or the process ends, and later starts can
    // connect from here on: their requests wait for listen()). HeldElsewhere: another process
    // holds one of them (this copy then holds none). Unavailable: no lock at all could be made.
    State acquire();
    // What a folder is, whatever the path's spelling: "<device>:<inode>" of the directory the path
    // leads to (links followed); empty when there is none.
    static QString folderIdentity(const QString& folder);
    // The abstract socket name that stands for the folder with this identity.
    static QByteArray socketName(const QString& identity);

    // The running copy's process id, as its socket tells it, after acquire() found one; 0 when unknown.
    qint64 holderPid() const { return holderPid_; }

    // While held: answers requests from later starts and emits activationRequested() for each.
    // Needs a Qt application object. False when not held.
    bool listen();
    void stopListening();
    // While held elsewhere: asks the holder to open its panel and waits up to `timeoutMs` for its
    // answer, connecting again while its name is taken but nobody listens yet. True when it answered.
    bool requestActivation(int timeoutMs = kAnswerWaitMs) const;

    // The lock files in the folders, one per distinct folder (a folder named twice is locked once).
    QStringList lockPaths() const;
    // The lock file in the session folder that stands for `folder` beside the folder's own: named
    // after the folder's device and inode. Empty when the folder does not exist.
    QString runtimeLockPath(const QString& folder) const;
    // The lock files this copy holds, after acquire().
    const QStringList& heldPaths() const { return heldPaths_; }

signals:
    void activationRequested();

private:
    struct Folder {
        QString path;
        QString identity; // empty when the folder does not exist
        uid_t owner = 0;
    };
    QList<Folder> distinctFolders() const;
    void bindSessionSockets(const QList<Folder>& folders);
    void release();
    void acceptConnections(int listenFd, uid_t folderOwner);
    void readFrom(int fd);
    void closeConnection(int fd);

    QStringList lockFolders_;
    QString sessionFolder_;
    Folder heldElsewhere_; // the folder another process holds, after acquire()
    // Where that process is asked: at the folder's abstract name, at its socket in the session
    // folder, or nowhere (no socket of it was found).
    enum class Reach { nowhere, byName, bySessionSocket };
    Reach reach_ = Reach::nowhere;
    qint64 holderPid_ = 0;
    QStringList heldPaths_; // the lock files this copy holds
    QList<int> fds_;        // one open, locked file per lock file held
    struct Listener {
        int fd = -1;
        uid_t folderOwner = 0;
        QSocketNotifier* notifier = nullptr;
    };
    QList<Listener> listeners_; // the bound, listening sockets while held: by name and in the session folder
    // The sockets this copy made in the session folder (open at sessionFolderFd_), removed when it
    // lets go where they are still the ones it made.
    struct SessionSocket {
        QByteArray name;
        dev_t device = 0;
        ino_t inode = 0;
    };
    QList<SessionSocket> sessionSockets_;
    int sessionFolderFd_ = -1;
    struct Connection {
        QSocketNotifier* notifier = nullptr;
        QByteArray received;
    };
    QHash<int, Connection> connections_;
};
