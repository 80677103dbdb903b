#pragma once
// The software update: asks the update endpoint for the latest release, compares its version with
// the running one, downloads the release archive with its detached signature, installs it in place
// of the running install folder and relaunches.
//
// The replacement is safe at every instant: the new release is copied beside the install
// ("<folder>.new") and then swapped with the running folder in one rename; where the file system
// cannot swap, the running folder becomes "<folder>.backup" and the copy takes its name. At start,
// a missing or incomplete install folder with a complete backup beside it is put back, a backup
// beside a complete install folder is removed, and what an interrupted update left in the
// temporary folder is removed.
//
// A release is a self-contained folder (bin/ridgelark, a VERSION file and the marker file that names
// it a self-updating install) packed as a .tar.gz, with an Ed25519 signature over the archive's
// bytes published as the second asset "<archive>.sig". Only an install folder that carries the
// marker and that the user may write is replaced; a distribution package or a development build
// is not.
//
// Everything runs on the main thread; the child processes of the install (tar, cp) run to their
// end while the main thread waits, unless the program is asked to quit meanwhile: then the child
// is stopped, the running install stays as it is (or, once swapped, the new one stays) and the
// new version is not started. Nothing happens at construction: no check, no timer, no network.
#include "Platform/Files/FileSteps.h"

#include <QDateTime>
#include <QTimeZone>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

class PendingWork;
struct ChildProcessResult;
class Launcher;
class ProcessImage;
class UserDefaults;
class WallClock;
class WebClient;
struct WebResponse;

class UpdateService : public QObject {
    Q_OBJECT
    Q_PROPERTY(State state READ state NOTIFY stateChanged)
    Q_PROPERTY(std::optional<QString> latestVersion READ latestVersion NOTIFY latestVersionChanged)
    Q_PROPERTY(std::optional<QString> releaseNotes READ releaseNotes NOTIFY releaseNotesChanged)
    Q_PROPERTY(std::optional<QUrl> downloadURL READ downloadURL NOTIFY downloadURLChanged)
    Q_PROPERTY(double downloadProgress READ downloadProgress NOTIFY downloadProgressChanged)
    Q_PROPERTY(bool autoCheckEnabled READ autoCheckEnabled WRITE setAutoCheckEnabled NOTIFY autoCheckEnabledChanged)
    Q_PROPERTY(std::optional<QDateTime> lastChecked READ lastChecked NOTIFY lastCheckedChanged)

public:
    enum class Phase { idle, checking, available, upToDate, downloading, readyToInstall, installing, error };
    struct State {
        Phase phase = Phase::idle;
        QString message; // the error's text; empty for every other phase
        static State error(const QString& text) { return {Phase::error, text}; }
        bool operator==(const State&) const = default;
    };

    // What the build (or a test) fixes.
    struct Config {
        QString version;             // the running version; empty reads as "0.0.0"
        QString builtInEndpoint;     // the build's update address; empty: none
        QString builtInPublicKey;    // base64 Ed25519 release key; empty: none
        int checkTimeoutMs = 15'000;
        QString tarProgram = QStringLiteral("/bin/tar");
        QString copyProgram = QStringLiteral("/bin/cp");
        QString workFolder;          // where the archive is unpacked; empty: "update" in the private
                                     // temporary folder of the file steps
        qint64 maxDownloadBytes = 256LL * 1024 * 1024;
        // Whether the program was asked to quit (a session's SIGTERM arrives while the install
        // keeps the main thread busy); empty: never.
        std::function<bool()> quitRequested;
    };
    // The values this build was configured with.
    static Config buildConfig();

    static constexpr const char* kAutoCheckKey = "UpdateAutoCheck";
    static constexpr const char* kLastCheckedKey = "UpdateLastChecked";
    static constexpr const char* kEndpointService = "update";
    static constexpr const char* kPublicKeyKey = "ridgelark.update.publicKey";
    static constexpr const char* kArchiveSuffix = ".tar.gz";
    static constexpr const char* kSignatureSuffix = ".sig";
    static constexpr const char* kInstallMarker = "SELF_UPDATING_INSTALL";
    static constexpr const char* kVersionFile = "VERSION";
    static constexpr const char* kSavedArchiveName = "Ridgelark-update.tar.gz";
    static constexpr const char* kBackupSuffix = ".backup";
    static constexpr const char* kStagingSuffix = ".new";
    static constexpr double kAutoCheckInterval = 21600; // 6 hours

    // `web` asks the release endpoint and downloads, `files` renames, swaps and makes the private
    // folders; both must outlive the service. `launcher` runs tar and cp, `process` is replaced by
    // the new version (a service without them installs nothing).
    UpdateService(UserDefaults& defaults, WallClock& clock, WebClient& web, std::shared_ptr<ProcessImage> process,
                  std::shared_ptr<Launcher> launcher, FileSteps& files, Config config = buildConfig(),
                  QObject* parent = nullptr);
    ~UpdateService() override;

    const State& state() const { return state_; }
    const std::optional<QString>& latestVersion() const { return latestVersion_; }
    const std::optional<QString>& releaseNotes() const { return releaseNotes_; }
    const std::optional<QUrl>& downloadURL() const { return downloadURL_; }
    const std::optional<QUrl>& signatureURL() const { return signatureURL_; }
    double downloadProgress() const { return downloadProgress_; }
    bool autoCheckEnabled() const { return autoCheckEnabled_; }
    // Publishes and saves the value, also when it is unchanged.
    void setAutoCheckEnabled(bool on);
    const std::optional<QDateTime>& lastChecked() const { return lastChecked_; }
    // The zone the user's local time is in (the service's clock's), for showing its dates.
    QTimeZone localZone() const;
    QString currentVersion() const;

    // Whether there is an update address to ask: the setting's or the build's. A copy without one
    // is updated the way it was installed (a distribution package, a build folder) and checks
    // nothing.
    bool hasUpdateAddress() const;
    // Asks the endpoint for the latest release. Returns at once while a check, a download or an
    // install is under way, and without an update address; every outcome is told through state().
    void checkForUpdates();
    // Starts a check on a later turn of the event loop when there is an update address, automatic
    // checks are on and the last check is missing or at least 6 hours old.
    void autoCheckIfNeeded();
    // Downloads the release archive and its signature, then installs it; on success the process
    // is replaced by the new version.
    void downloadAndInstall();
    // Stops a running download; the state becomes idle and the progress 0 in any case.
    void cancelDownload();

    // Finishes what an earlier run left: puts back the running install folder when an update was
    // interrupted (see recoverInstall) and empties the temporary update folder; nothing at all
    // while another copy of the program is updating (it holds the update folder's lock).
    void tidyAfterEarlierRuns();
    // Puts back `folder` from "<folder>.backup" when the folder is missing or incomplete (no marker,
    // VERSION or bin/ridgelark) and the backup is complete. An incomplete folder goes aside to
    // "<folder>.new" first, but only an install of the program's (it holds the marker, or the
    // program runs from it, `runningFolder`): any other folder there stays where it is, and so
    // does the backup. Once the folder is complete, removes a "<folder>.new" and a
    // "<folder>.backup" left beside it, each only when it is an update's own copy: a real folder of
    // this user on the install's device and mount, holding the install marker, and not the folder
    // the program runs from. Anything else there stays, and the log says why. Every check reads
    // through the folder it opened, and the removal and the move act on that folder. Returns
    // whether the backup was put back.
    static bool recoverInstall(const QString& folder, FileSteps& files, const QString& runningFolder = QString());

    // Whether the dotted version `remote` is greater than `local` (pieces that are not whole
    // numbers are dropped; missing places count as 0).
    static bool isNewer(const QString& remote, const QString& local);
    // A tag with every "v" and "V" removed from both ends.
    static QString trimTag(const QString& tag);

    // The parts of a release answer the service reads.
    struct Release {
        QString tag; // trimmed
        std::optional<QString> notes;
        std::optional<QUrl> archive;
        std::optional<QUrl> signature;
    };
    // Reads a release object; nullopt with `error` set when the body is no JSON object.
    static std::optional<Release> parseRelease(const QByteArray& body, QString* error, bool* parseFailure);

signals:
    void stateChanged();
    void latestVersionChanged();
    void releaseNotesChanged();
    void downloadURLChanged();
    void downloadProgressChanged();
    void autoCheckEnabledChanged();
    void lastCheckedChanged();

private:
    void setState(State state);
    void setProgress(double progress);
    void setLastCheckedNow();
    void finishCheck(const WebResponse& response);
    void archiveDownloaded(const WebResponse& response, const QString& partial);
    void signatureDownloaded(const WebResponse& response);
    void install();
    void failInstall(const QString& description);
    bool quitRequested() const;
    // Runs a tool of the install to its end through the launcher, stopped by a quit.
    ChildProcessResult run(const QString& program, const QStringList& arguments) const;
    void stopInstallForQuit();
    QString workFolder() const;
    QString workFolderPath() const;
    QByteArray publicKey() const;

    UserDefaults& defaults_;
    WallClock& clock_;
    WebClient& web_;
    FileSteps& files_;
    std::shared_ptr<ProcessImage> process_;
    std::shared_ptr<Launcher> launcher_;
    Config config_;

    State state_;
    std::optional<QString> latestVersion_;
    std::optional<QString> releaseNotes_;
    std::optional<QUrl> downloadURL_;
    std::optional<QUrl> signatureURL_;
    double downloadProgress_ = 0;
    bool autoCheckEnabled_ = true;
    std::optional<QDateTime> lastChecked_;

    std::unique_ptr<PendingWork> check_;
    QTimer checkTimeout_;
    std::unique_ptr<PendingWork> download_;
    std::optional<QString> archivePath_; // the saved archive, until the install ends
    // Held (flock on the work folder) while a download or an install uses the work folder, so
    // that another copy of the program starting meanwhile leaves it alone.
    std::unique_ptr<FileSteps::FolderLock> workLock_;
    QByteArray signature_;
};
