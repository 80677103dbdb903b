#pragma once
// The file system steps that replace files and folders in one piece, and the folders only this
// user can reach. The program's steps are the system calls; a test can hand a FileSteps whose
// step fails as a file system without it would.
#include <QString>
#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <utility>

class FileSteps {
public:
    // `temporaryFolder` is the base of privateTemporaryFolder() (Environment::temporaryFolder()).
    explicit FileSteps(QString temporaryFolder) : temporaryFolder_(std::move(temporaryFolder)) {}
    virtual ~FileSteps() = default;

    // Renames `from` to `to` in one step, replacing a file (or an empty folder, for a folder) at
    // `to`. False with errno set when it fails.
    virtual bool rename(const QString& from, const QString& to);

    enum class Exchange { done, unsupported, failed };
    // Swaps the two paths in one step, so that each name always holds one of the two. unsupported:
    // the file system cannot swap (nothing changed); failed: errno says why.
    virtual Exchange exchange(const QString& a, const QString& b);

    // A fresh folder in `parent` named `prefix` and six random characters, mode 0700; empty with
    // errno set when it cannot be made. The caller removes it.
    virtual QString makePrivateFolder(const QString& parent, const QString& prefix);

    // The exclusive lock of a folder, held while the object lives. Taking it never waits.
    class FolderLock {
    public:
        explicit FolderLock(const QString& folder);
        ~FolderLock();
        FolderLock(const FolderLock&) = delete;
        FolderLock& operator=(const FolderLock&) = delete;
        // False when the folder is missing or another process holds its lock.
        bool held() const { return fd_ >= 0; }

    private:
        int fd_ = -1;
    };

    // The private folder under this object's temporary folder (see privateTemporaryFolder below).
    QString privateTemporaryFolder() const { return privateTemporaryFolder(temporaryFolder_); }

    // Whether `path` is a directory owned by this user that nobody else can reach. A link counts as
    // the directory it points to only with Links::follow. A directory of this user that others can
    // reach is made private (mode 0700) with Others::shutOut, and refused with Others::refuse.
    enum class Links { follow, refuse };
    enum class Others { shutOut, refuse };
    static bool isPrivateFolder(const QString& path, Links links, Others others);
    // Makes the folder `path` (mode 0700) unless it exists, and accepts it only as a real directory
    // owned by this user, never a link or one of another user: a shared name in the temporary
    // folder is owned by whoever made it first. Nothing when the folder may be written into, else
    // the reason, for the user.
    static std::optional<QString> makeOwnedFolder(const QString& path);
    // Where `path` lies: its device and inode, the mount it belongs to (0 where the kernel does not
    // say), its type and mode, and its owner. A link at the end of the path is followed only with
    // Links::follow. Nothing when the path cannot be read.
    struct Place {
        dev_t device = 0;
        ino_t inode = 0;
        std::uint64_t mount = 0;
        mode_t mode = 0;
        uid_t owner = 0;
        bool mountRoot = false; // the kernel says it is the root of a mount
        bool isDirectory() const;
        bool isLink() const;
        // The same file or folder (device and inode).
        bool sameAs(const Place& other) const { return device == other.device && inode == other.inode; }
        // On the same file system and mount: a folder that is not this one's is a mount point.
        bool sameMount(const Place& other) const;
    };
    static std::optional<Place> placeOf(const QString& path, Links links);

    // A folder opened once, by its name in the folder that holds it, and never through a link
    // (neither the name itself nor the last part of the path to it is followed). What is checked
    // through it and what is removed through it is that one folder, whatever becomes of the name
    // meanwhile: a link or another folder swapped in there, a mount over it.
    class Folder {
    public:
        explicit Folder(const QString& path);
        ~Folder();
        Folder(const Folder&) = delete;
        Folder& operator=(const Folder&) = delete;
        // Whether a folder was opened; else why() says why not (nothing there: missing(); "it is a
        // link", "it is not a folder", or the system's reason).
        bool opened() const { return fd_ >= 0; }
        bool missing() const { return missing_; }
        const QString& why() const { return why_; }
        const QString& path() const { return path_; }
        // The opened folder and the one that holds it, as read through their descriptors.
        const Place& place() const { return place_; }
        const Place& parent() const { return parent_; }
        // What the opened folder holds under `name`, a link not followed; nothing when it cannot be
        // read.
        std::optional<Place> entry(const QString& name) const;

    private:
        friend class FileSteps;
        QString path_;
        QByteArray name_;
        int parentFd_ = -1;
        int fd_ = -1;
        bool missing_ = false;
        bool notFolder_ = false; // a link or a file is at the name
        QString why_;
        Place place_;
        Place parent_;
    };

    // Removes the opened `folder` with all it holds, through its descriptor, `last` (a name in it)
    // after everything else; a folder that is a mount point is not touched, and inside it no link
    // is followed and no folder of another device or mount entered (it stays, with the folders
    // that lead to it). The folder itself goes last, and only while its name still holds it: what
    // was swapped in there is left as it is. Nothing when nothing is left at the folder's name,
    // else why something stays.
    virtual std::optional<QString> removeFolder(const Folder& folder, const QString& last = QString());
    // Empties the opened `folder` as removeFolder does, and keeps the folder. Nothing when it is
    // empty, else why something stays.
    static std::optional<QString> emptyFolder(const Folder& folder);

    // Removes `path`, an entry of a folder only this user can reach: a file, or a link itself
    // (never what it points to), or a folder with all it holds (opened as a Folder and removed as
    // removeFolder does). Nothing when nothing is left at `path`, else why something stays.
    static std::optional<QString> removeTree(const QString& path);

    // A folder under `temporaryFolder` that only this user can reach: "ridgelark-<uid>" when it
    // is a real directory owned by the user (its mode is tightened to 0700), else a fresh unique one.
    static QString privateTemporaryFolder(const QString& temporaryFolder);

private:
    static std::optional<QString> removeOpened(const Folder& folder, const QString& last);

    QString temporaryFolder_;
};
