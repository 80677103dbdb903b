#pragma once
// The file system steps that replace files and folders in one piece, and the folders only this
// user can reach. The program's steps are the system calls; a test can hand a FileSteps whose
// step fails as a file system without it would.
#include <QString>
#include <optional>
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
    // A folder under `temporaryFolder` that only this user can reach: "ridgelark-<uid>" when it
    // is a real directory owned by the user (its mode is tightened to 0700), else a fresh unique one.
    static QString privateTemporaryFolder(const QString& temporaryFolder);

private:
    QString temporaryFolder_;
};
