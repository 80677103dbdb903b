#include "Services/Core/UpdateService.h"

#include "Platform/Core/CheckedConversion.h"
#include "Platform/Process/ChildProcess.h"
#include "Platform/Process/Launcher.h"
#include "Platform/Core/Log.h"
#include "Platform/Process/ProcessImage.h"
#include "Platform/Process/SignalChannel.h"
#include "Platform/Web/Signature.h"
#include "Platform/Files/UserDefaults.h"
#include "Platform/Time/WallClock.h"
#include "Platform/Web/WebClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <QUuid>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef RIDGELARK_PROJECT_VERSION
#define RIDGELARK_PROJECT_VERSION ""
#endif
#ifndef RIDGELARK_UPDATE_URL
#define RIDGELARK_UPDATE_URL ""
#endif
#ifndef RIDGELARK_UPDATE_PUBLIC_KEY
#define RIDGELARK_UPDATE_PUBLIC_KEY ""
#endif

namespace {

const Logger& updateLog()
{
    static const Logger log(QStringLiteral("Update"));
    return log;
}

std::vector<qint64> versionNumbers(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^[+-]?[0-9]+$"));
    std::vector<qint64> numbers;
    for (const QString& piece : text.split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        if (!integer.match(piece).hasMatch())
            continue;
        bool ok = false;
        const qint64 value = piece.toLongLong(&ok);
        if (ok)
            numbers.push_back(value);
    }
    return numbers;
}

// Removes a file or folder of the program's own (what the work folder holds): no link in it is
// followed and no mount point crossed. True when nothing is left at `path`; what stays is logged.
bool removePath(const QString& path)
{
    const std::optional<QString> left = FileSteps::removeTree(path);
    if (left)
        updateLog().error(QStringLiteral("Could not remove all of %1: %2").arg(path, *left));
    return !left;
}

QString systemErrorText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// An install folder with everything a start needs: the marker, VERSION and bin/ridgelark.
bool isCompleteInstall(const QString& folder)
{
    const QDir dir(folder);
    return QFileInfo(dir.filePath(QLatin1String(UpdateService::kInstallMarker))).isFile()
        && QFileInfo(dir.filePath(QLatin1String(UpdateService::kVersionFile))).isFile()
        && QFileInfo(dir.filePath(QStringLiteral("bin/ridgelark"))).isFile();
}

// Why the opened folder `copy` is not one of the program's own, or nothing when it is one: a real
// folder of this user, no link, on the device and mount of the folder that holds it (so no mount
// point) and of the install folder `install` when there is one, that holds the install marker (an
// update copies it first and removes it last). All is read through the folder's descriptor, so
// what is checked is what is then removed or moved, whatever becomes of its name.
std::optional<QString> whyNotOurs(const FileSteps::Folder& copy, const std::optional<FileSteps::Place>& install)
{
    if (!copy.opened())
        return copy.why();
    const FileSteps::Place& place = copy.place();
    if (place.mountRoot || !place.sameMount(copy.parent()) || (install && install->device != place.device))
        return QStringLiteral("it is a mount point or on another device than the install");
    if (place.owner != ::getuid())
        return QStringLiteral("it belongs to another user");
    const std::optional<FileSteps::Place> marker = copy.entry(QLatin1String(UpdateService::kInstallMarker));
    if (!marker || !S_ISREG(marker->mode))
        return QStringLiteral("it holds no Ridgelark install (no %1 file)").arg(QLatin1String(UpdateService::kInstallMarker));
    return std::nullopt;
}

// Why the opened folder `copy`, beside the install folder `folder`, is not a copy of the program
// that an update made (a new version's copy, a previous version moved aside), or nothing when it
// is one: a folder of the program's own (whyNotOurs) that is neither the install folder nor the
// folder the program runs from (`running`).
std::optional<QString> whyNotAnUpdateCopy(const FileSteps::Folder& copy, const QString& folder,
                                          const std::optional<FileSteps::Place>& running)
{
    if (!copy.opened())
        return copy.why();
    const std::optional<FileSteps::Place> install = FileSteps::placeOf(folder, FileSteps::Links::follow);
    if (install && copy.place().sameAs(*install))
        return QStringLiteral("it is the install folder itself");
    if (running && copy.place().sameAs(*running))
        return QStringLiteral("Ridgelark runs from it");
    return whyNotOurs(copy, install);
}

// Removes the update's copy at `path` beside the install folder `folder` (see
// whyNotAnUpdateCopy) through the folder it checked, the marker last, so that a removal cut short
// leaves a copy that is still known as the update's. Anything else there stays, and the log says
// why. True when nothing is left at `path`.
bool removeUpdateCopy(FileSteps& files, const QString& path, const QString& folder,
                      const std::optional<FileSteps::Place>& running)
{
    const FileSteps::Folder copy(path);
    if (copy.missing())
        return true;
    if (const std::optional<QString> why = whyNotAnUpdateCopy(copy, folder, running)) {
        updateLog().notice(QStringLiteral("Left %1 as it is: %2").arg(path, *why));
        return false;
    }
    const std::optional<QString> left = files.removeFolder(copy, QLatin1String(UpdateService::kInstallMarker));
    if (left)
        updateLog().error(QStringLiteral("Could not remove all of %1: %2").arg(path, *left));
    return !left;
}

// Renames the checked folder `held` to `to` (where nothing is), then makes sure that what moved is
// that folder: what took its name between the check and the rename goes back, and stays whole.
// True when the folder moved.
bool moveChecked(FileSteps& files, const FileSteps::Folder& held, const QString& to)
{
    if (!files.rename(held.path(), to)) {
        updateLog().error(QStringLiteral("Could not move %1 to %2: %3").arg(held.path(), to, systemErrorText()));
        return false;
    }
    const std::optional<FileSteps::Place> moved = FileSteps::placeOf(to, FileSteps::Links::refuse);
    if (moved && moved->sameAs(held.place()))
        return true;
    const bool back = ::renameat2(AT_FDCWD, QFile::encodeName(to).constData(), AT_FDCWD,
                                  QFile::encodeName(held.path()).constData(), RENAME_NOREPLACE)
        == 0;
    updateLog().notice(QStringLiteral("Left %1 as it is: it changed while it was being moved%2")
                           .arg(held.path(), back ? QString() : QStringLiteral("; it is now at %1").arg(to)));
    return false;
}

} // namespace

UpdateService::Config UpdateService::buildConfig()
{
    Config config;
    config.version = QStringLiteral(RIDGELARK_PROJECT_VERSION);
    config.builtInEndpoint = QStringLiteral(RIDGELARK_UPDATE_URL);
    config.builtInPublicKey = QStringLiteral(RIDGELARK_UPDATE_PUBLIC_KEY);
    // The signals that end the program (the session's SIGTERM, a terminal's SIGINT and SIGHUP).
    config.quitRequested = [] {
        return SignalChannel::arrived(SignalChannel::terminate) || SignalChannel::arrived(SignalChannel::interrupt)
            || SignalChannel::arrived(SignalChannel::hangUp);
    };
    return config;
}

UpdateService::UpdateService(UserDefaults& defaults, WallClock& clock, WebClient& web,
                             std::shared_ptr<ProcessImage> process, std::shared_ptr<Launcher> launcher, FileSteps& files,
                             Config config, QObject* parent)
    : QObject(parent), defaults_(defaults), clock_(clock), web_(web), files_(files), process_(std::move(process)),
      launcher_(std::move(launcher)), config_(std::move(config))
{
    const QVariant autoCheck = defaults_.object(QString::fromLatin1(kAutoCheckKey));
    autoCheckEnabled_ = autoCheck.typeId() == QMetaType::Bool ? autoCheck.toBool() : true;
    const std::optional<double> last = defaults_.numberForKey(QString::fromLatin1(kLastCheckedKey));
    if (last && *last > 0)
        if (const auto ms = CheckedConversion::roundedInt64(*last * 1000.0))
            lastChecked_ = QDateTime::fromMSecsSinceEpoch(*ms, Qt::UTC);
    checkTimeout_.setSingleShot(true);
    connect(&checkTimeout_, &QTimer::timeout, this, [this] {
        if (!check_)
            return;
        check_.reset();
        WebResponse timedOut;
        timedOut.error = QStringLiteral("The request timed out.");
        finishCheck(timedOut);
    });
}

UpdateService::~UpdateService() = default;

QString UpdateService::currentVersion() const
{
    return config_.version.isEmpty() ? QStringLiteral("0.0.0") : config_.version;
}

void UpdateService::setState(State state)
{
    state_ = std::move(state);
    // The work folder is in use exactly while a download or an install runs.
    const bool working = state_.phase == Phase::downloading || state_.phase == Phase::readyToInstall
        || state_.phase == Phase::installing;
    if (working && !workLock_) {
        workLock_ = std::make_unique<FileSteps::FolderLock>(workFolder());
        if (!workLock_->held())
            workLock_.reset();
    } else if (!working) {
        workLock_.reset();
    }
    emit stateChanged();
}

void UpdateService::setProgress(double progress)
{
    downloadProgress_ = progress;
    emit downloadProgressChanged();
}

void UpdateService::setAutoCheckEnabled(bool on)
{
    autoCheckEnabled_ = on;
    emit autoCheckEnabledChanged();
    defaults_.setBool(QString::fromLatin1(kAutoCheckKey), on);
}

void UpdateService::setLastCheckedNow()
{
    const QDateTime now = clock_.now();
    lastChecked_ = now;
    emit lastCheckedChanged();
    defaults_.setDouble(QString::fromLatin1(kLastCheckedKey), static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0);
}

// --- the check ---------------------------------------------------------------------------------

bool UpdateService::isNewer(const QString& remote, const QString& local)
{
    const auto r = versionNumbers(remote);
    const auto l = versionNumbers(local);
    for (size_t i = 0; i < std::max(r.size(), l.size()); ++i) {
        const qint64 a = i < r.size() ? r[i] : 0;
        const qint64 b = i < l.size() ? l[i] : 0;
        if (a != b)
            return a > b;
    }
    return false;
}

QString UpdateService::trimTag(const QString& tag)
{
    auto isV = [](QChar c) { return c == QLatin1Char('v') || c == QLatin1Char('V'); };
    qsizetype begin = 0;
    qsizetype end = tag.size();
    while (begin < end && isV(tag.at(begin)))
        ++begin;
    while (end > begin && isV(tag.at(end - 1)))
        --end;
    return tag.mid(begin, end - begin);
}

std::optional<UpdateService::Release> UpdateService::parseRelease(const QByteArray& body, QString* error,
                                                                  bool* parseFailure)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError) {
        if (error)
            *error = parse.errorString();
        if (parseFailure)
            *parseFailure = true;
        return std::nullopt;
    }
    if (!doc.isObject()) {
        if (error)
            *error = QStringLiteral("Could not parse release JSON");
        if (parseFailure)
            *parseFailure = false;
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    Release release;
    const QJsonValue tag = root.value(QStringLiteral("tag_name"));
    release.tag = trimTag(tag.isString() ? tag.toString() : QString());
    const QJsonValue notes = root.value(QStringLiteral("body"));
    if (notes.isString())
        release.notes = notes.toString();

    QJsonArray assets = root.value(QStringLiteral("assets")).toArray();
    for (const QJsonValue& a : assets)
        if (!a.isObject()) {
            assets = {};
            break;
        }
    auto addressOf = [](const QJsonObject& asset) -> std::optional<QUrl> {
        const QJsonValue v = asset.value(QStringLiteral("browser_download_url"));
        if (!v.isString())
            return std::nullopt;
        const QUrl url(v.toString(), QUrl::StrictMode);
        if (!url.isValid() || url.isRelative())
            return std::nullopt;
        return url;
    };
    auto nameOf = [](const QJsonObject& asset) {
        const QJsonValue v = asset.value(QStringLiteral("name"));
        return v.isString() ? v.toString() : QString();
    };
    for (const QJsonValue& a : assets) {
        const QJsonObject asset = a.toObject();
        const QString name = nameOf(asset);
        if (!name.endsWith(QLatin1String(kArchiveSuffix)))
            continue;
        release.archive = addressOf(asset);
        // The signature is the asset named after the archive with ".sig" appended.
        const QString signatureName = name + QLatin1String(kSignatureSuffix);
        for (const QJsonValue& s : assets)
            if (nameOf(s.toObject()) == signatureName) {
                release.signature = addressOf(s.toObject());
                break;
            }
        break;
    }
    return release;
}

bool UpdateService::hasUpdateAddress() const
{
    return !defaults_.stringForKey(WebEndpoint::settingsKey(QString::fromLatin1(kEndpointService))).trimmed().isEmpty()
        || !config_.builtInEndpoint.trimmed().isEmpty();
}

void UpdateService::checkForUpdates()
{
    if (state_.phase == Phase::checking || state_.phase == Phase::downloading || state_.phase == Phase::installing)
        return;
    if (!hasUpdateAddress())
        return;
    setState({Phase::checking, {}});
    const QUrl base = WebEndpoint::base(&defaults_, QString::fromLatin1(kEndpointService), config_.builtInEndpoint);
    const QUrl url = WebEndpoint::join(base, QStringLiteral("/api/update"));
    if (url.isEmpty()) {
        setState(State::error(QStringLiteral("Invalid repository URL")));
        return;
    }
    check_ = web_.get(url, {{"Accept", "application/json"}}, [this](const WebResponse& response) {
        checkTimeout_.stop();
        check_.reset();
        finishCheck(response);
    });
    checkTimeout_.start(config_.checkTimeoutMs);
}

void UpdateService::finishCheck(const WebResponse& response)
{
    if (!response.received) {
        updateLog().error(QStringLiteral("Update check failed: ") + response.error);
        setState(State::error(response.error));
        return;
    }
    if (response.status == 404) {
        setState({Phase::upToDate, {}});
        setLastCheckedNow();
        updateLog().info(QStringLiteral("No releases found (404) \u2014 treating as up-to-date"));
        return;
    }
    if (response.status != 200) {
        setState(State::error(QStringLiteral("GitHub API returned ") + QString::number(response.status)));
        return;
    }
    QString error;
    bool parseFailure = false;
    const auto release = parseRelease(response.body, &error, &parseFailure);
    if (!release) {
        if (parseFailure)
            updateLog().error(QStringLiteral("Update check failed: ") + error);
        setState(State::error(error));
        return;
    }
    latestVersion_ = release->tag;
    emit latestVersionChanged();
    releaseNotes_ = release->notes;
    emit releaseNotesChanged();
    downloadURL_ = release->archive;
    signatureURL_ = release->signature;
    emit downloadURLChanged();
    setLastCheckedNow();
    if (isNewer(release->tag, currentVersion())) {
        setState({Phase::available, {}});
        updateLog().info(QStringLiteral("Update available: %1 (current: %2)").arg(release->tag, currentVersion()));
    } else {
        setState({Phase::upToDate, {}});
        updateLog().info(QStringLiteral("Already up-to-date: %1").arg(currentVersion()));
    }
}

void UpdateService::autoCheckIfNeeded()
{
    if (!autoCheckEnabled_ || !hasUpdateAddress())
        return;
    if (lastChecked_) {
        // A date in the future gives a negative age and also waits.
        const double age = static_cast<double>(lastChecked_->msecsTo(clock_.now())) / 1000.0;
        if (age < kAutoCheckInterval)
            return;
    }
    QMetaObject::invokeMethod(this, &UpdateService::checkForUpdates, Qt::QueuedConnection);
}

// --- download ----------------------------------------------------------------------------------

QString UpdateService::workFolderPath() const
{
    return config_.workFolder.isEmpty() ? QDir(files_.privateTemporaryFolder()).filePath(QStringLiteral("update"))
                                        : config_.workFolder;
}

QString UpdateService::workFolder() const
{
    const QString folder = workFolderPath();
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

QByteArray UpdateService::publicKey() const
{
    const QString stored = defaults_.stringForKey(QString::fromLatin1(kPublicKeyKey)).trimmed();
    return Ed25519::publicKeyFromText(stored.isEmpty() ? config_.builtInPublicKey : stored);
}

void UpdateService::downloadAndInstall()
{
    if (!downloadURL_) {
        setState(State::error(QStringLiteral("No download URL available")));
        return;
    }
    download_.reset();
    signature_.clear();
    setState({Phase::downloading, {}});
    setProgress(0);
    // A fresh name for every download in the user's private folder; no other user can place or
    // read a file there.
    const QString partial = QDir(workFolder()).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                        + QLatin1String(kArchiveSuffix));
    download_ = web_.download(
        *downloadURL_, partial, config_.maxDownloadBytes,
        [this](qint64 received, qint64 total) {
            if (total >= 1)
                setProgress(static_cast<double>(received) / static_cast<double>(total));
        },
        [this, partial](const WebResponse& response) { archiveDownloaded(response, partial); });
}

void UpdateService::archiveDownloaded(const WebResponse& response, const QString& partial)
{
    download_.reset();
    if (!response.received) {
        setState(State::error(QStringLiteral("Download failed: ") + response.error));
        return;
    }
    if (!response.isSuccessStatus()) {
        setState(State::error(QStringLiteral("Download failed: HTTP ") + QString::number(response.status)));
        return;
    }
    const QString saved = QDir(workFolder()).filePath(QLatin1String(kSavedArchiveName));
    removePath(saved);
    if (!files_.rename(partial, saved)) {
        const QString why = systemErrorText();
        QFile::remove(partial);
        setState(State::error(QStringLiteral("Failed to save download: ") + why));
        return;
    }
    archivePath_ = saved;
    if (!signatureURL_) {
        // Nothing to verify against: the install refuses the archive.
        signatureDownloaded(WebResponse{true, 200, {}, {}});
        return;
    }
    download_ = web_.get(*signatureURL_, {}, [this](const WebResponse& r) {
        download_.reset();
        signatureDownloaded(r);
    });
}

void UpdateService::signatureDownloaded(const WebResponse& response)
{
    if (!response.received || !response.isSuccessStatus()) {
        QFile::remove(*archivePath_);
        archivePath_.reset();
        setState(State::error(QStringLiteral("Download failed: ")
                              + (response.received ? QStringLiteral("HTTP ") + QString::number(response.status)
                                                   : response.error)));
        return;
    }
    signature_ = response.body;
    setState({Phase::readyToInstall, {}});
    updateLog().info(QStringLiteral("Archive downloaded to %1").arg(*archivePath_));
    install();
}

void UpdateService::cancelDownload()
{
    // Destroying the handle cancels the transfer and removes its partial file; its result never
    // arrives.
    download_.reset();
    if (archivePath_ && state_.phase != Phase::installing) {
        QFile::remove(*archivePath_);
        archivePath_.reset();
    }
    setState({Phase::idle, {}});
    setProgress(0);
}

// --- install -----------------------------------------------------------------------------------

bool UpdateService::recoverInstall(const QString& folder, FileSteps& files, const QString& runningFolder)
{
    const QString backup = folder + QLatin1String(kBackupSuffix);
    const QString staging = folder + QLatin1String(kStagingSuffix);
    const std::optional<FileSteps::Place> running =
        runningFolder.isEmpty() ? std::nullopt : FileSteps::placeOf(runningFolder, FileSteps::Links::follow);
    bool restored = false;
    if (!isCompleteInstall(folder) && isCompleteInstall(backup)) {
        const FileSteps::Folder saved(backup);
        const FileSteps::Folder current(folder);
        if (const std::optional<QString> why = whyNotAnUpdateCopy(saved, folder, std::nullopt)) {
            updateLog().notice(QStringLiteral("Left %1 as it is: %2").arg(backup, *why));
        } else if (const std::optional<QString> notOurs =
                       current.missing() || (running && current.opened() && current.place().sameAs(*running))
                           ? std::nullopt
                           : whyNotOurs(current, std::nullopt)) {
            // Only an install of the program's goes aside: one that holds the marker, or the one
            // the program runs from (half written, without the marker). Any other folder there (a
            // folder of the user's that took the name) stays where it is, and so does the backup;
            // the program runs from the backup.
            updateLog().notice(QStringLiteral("Left %1 as it is: %2").arg(folder, *notOurs));
        } else {
            // The incomplete install goes aside under the staging name, the backup takes its place.
            const bool cleared = current.missing()
                || (removeUpdateCopy(files, staging, folder, running) && moveChecked(files, current, staging));
            restored = cleared && moveChecked(files, saved, folder);
        }
    }
    if (isCompleteInstall(folder)) {
        // A copy that never got in, or the previous version that a swap put there; and the
        // previous version that the second of two renames left when the update was killed before
        // removing it. The folder holds a whole version, so neither is needed. Each goes only
        // when it is the update's own copy, and never while the program runs from it (the next
        // start from the folder removes it).
        for (const QString& leftover : {staging, backup}) {
            const QFileInfo there(leftover);
            if ((there.exists() || there.isSymLink()) && removeUpdateCopy(files, leftover, folder, running))
                updateLog().info(QStringLiteral("Removed %1, which an earlier update left").arg(leftover));
        }
    }
    return restored;
}

void UpdateService::tidyAfterEarlierRuns()
{
    // Another copy of the program (another session of the user) that is updating holds the work
    // folder's lock: its copy beside the install, or the instant between its two renames, is not
    // a leftover. Nothing is tidied then.
    const FileSteps::FolderLock lock(workFolderPath());
    if (!lock.held() && QFileInfo(workFolderPath()).isDir()) {
        updateLog().info(QStringLiteral("Another copy of Ridgelark is updating; nothing was tidied"));
        return;
    }
    const QString executable = process_ ? QFileInfo(process_->executablePath()).canonicalFilePath() : QString();
    if (!executable.isEmpty()) {
        QString running = QFileInfo(QFileInfo(executable).path()).path();
        QString folder = running;
        // Started from the backup that an interrupted update left in place of a missing install.
        if (folder.endsWith(QLatin1String(kBackupSuffix)))
            folder.chop(qsizetype(std::strlen(kBackupSuffix)));
        // Started from the new version's copy, which a file system without a folder swap left
        // beside the backup when the update was killed between its two renames: the copy was
        // whole, so it takes the install's name, as the update would have done.
        if (folder.endsWith(QLatin1String(kStagingSuffix))) {
            const QString staging = folder;
            folder.chop(qsizetype(std::strlen(kStagingSuffix)));
            const QFileInfo there(folder);
            const FileSteps::Folder copy(staging);
            if (!there.exists() && !there.isSymLink() && isCompleteInstall(staging)
                && isCompleteInstall(folder + QLatin1String(kBackupSuffix)) && copy.opened()
                && moveChecked(files_, copy, folder)) {
                running = folder;
                updateLog().error(QStringLiteral("An update was interrupted; the new version is now in %1").arg(folder));
            }
        }
        if (recoverInstall(folder, files_, running))
            updateLog().error(QStringLiteral("An update was interrupted; the previous version is back in %1").arg(folder));
    }
    if (!lock.held())
        return; // no work folder
    const FileSteps::Folder work(workFolderPath());
    if (const std::optional<QString> left = FileSteps::emptyFolder(work))
        updateLog().error(QStringLiteral("Could not remove all that %1 holds: %2").arg(workFolderPath(), *left));
}

bool UpdateService::quitRequested() const
{
    return config_.quitRequested && config_.quitRequested();
}

ChildProcessResult UpdateService::run(const QString& program, const QStringList& arguments) const
{
    if (!launcher_) {
        ChildProcessResult none;
        none.startError = QStringLiteral("this copy cannot start other programs");
        return none;
    }
    return launcher_->run(program, arguments, config_.quitRequested);
}

void UpdateService::stopInstallForQuit()
{
    updateLog().info(QStringLiteral("Ridgelark is quitting; the update was stopped and the running version kept"));
    setState({Phase::idle, {}});
}

void UpdateService::failInstall(const QString& description)
{
    updateLog().error(QStringLiteral("Install failed: ") + description);
    setState(State::error(QStringLiteral("Installation failed: ") + description));
}

void UpdateService::install()
{
    if (!archivePath_) {
        setState(State::error(QStringLiteral("No archive to install")));
        return;
    }
    const QString archive = *archivePath_;
    setState({Phase::installing, {}});
    updateLog().info(QStringLiteral("Installing update from %1").arg(archive));

    // Whatever happens below, the saved archive and the unpacked folder go.
    struct Cleanup {
        UpdateService* service;
        QString archive;
        QString unpacked;
        ~Cleanup()
        {
            QFile::remove(archive);
            if (!unpacked.isEmpty())
                removePath(unpacked);
            service->archivePath_.reset();
            service->signature_.clear();
        }
    } cleanup{this, archive, {}};

    // 1. The signature over the archive's bytes, before anything of it is unpacked.
    const QByteArray key = publicKey();
    if (key.isEmpty()) {
        failInstall(QStringLiteral("this build has no release key to check the download with"));
        return;
    }
    if (signature_.isEmpty()) {
        failInstall(QStringLiteral("the release carries no signature"));
        return;
    }
    if (!Ed25519::verifyFile(key, archive, signature_)) {
        failInstall(QStringLiteral("the download's signature is not valid"));
        return;
    }

    // 2. Unpack into a fresh folder only this user can reach.
    const QString unpacked = files_.makePrivateFolder(workFolder(), QStringLiteral("unpacked-"));
    if (unpacked.isEmpty()) {
        failInstall(systemErrorText());
        return;
    }
    cleanup.unpacked = unpacked;
    const ChildProcessResult tar = run(
        config_.tarProgram,
        {QStringLiteral("-x"), QStringLiteral("-z"), QStringLiteral("--no-same-owner"), QStringLiteral("-f"), archive,
         QStringLiteral("-C"), unpacked});
    if (tar.stopped) {
        stopInstallForQuit();
        return;
    }
    if (!tar.started) {
        failInstall(tar.startError);
        return;
    }
    if (!tar.succeeded()) {
        failInstall(ChildProcess::failureDescription(ChildProcess::outputText(tar.output)));
        return;
    }

    // 3. The new install folder: the first top-level folder, by name, that holds the marker.
    QString fresh;
    const QDir top(unpacked);
    for (const QString& name : top.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
        if (QFileInfo(top.filePath(name) + QLatin1Char('/') + QLatin1String(kInstallMarker)).isFile()) {
            fresh = top.filePath(name);
            break;
        }
    }
    if (fresh.isEmpty()) {
        setState(State::error(QStringLiteral("No install folder found in the archive")));
        return;
    }

    // 4. The version it holds is the one the release announced, and newer than this one.
    QFile versionFile(QDir(fresh).filePath(QLatin1String(kVersionFile)));
    const QString version = versionFile.open(QIODevice::ReadOnly) ? QString::fromUtf8(versionFile.read(256)).trimmed()
                                                                  : QString();
    if (version.isEmpty() || version != latestVersion_.value_or(QString())) {
        failInstall(QStringLiteral("the archive holds version \"%1\", not the announced %2")
                        .arg(version, latestVersion_.value_or(QString())));
        return;
    }
    if (!isNewer(version, currentVersion())) {
        failInstall(QStringLiteral("version %1 is not newer than the running version %2").arg(version, currentVersion()));
        return;
    }

    // 5. The running install folder: <folder>/bin/ridgelark, with the marker, writable by the user.
    const QString executable = process_ ? QFileInfo(process_->executablePath()).canonicalFilePath() : QString();
    const QString folder = executable.isEmpty() ? QString() : QFileInfo(QFileInfo(executable).path()).path();
    if (folder.isEmpty() || !QFileInfo(QDir(folder).filePath(QLatin1String(kInstallMarker))).isFile()) {
        failInstall(QStringLiteral("this copy of Ridgelark was not installed from a release archive, so it "
                                   "cannot replace itself; update it the way it was installed"));
        return;
    }
    const QString parent = QFileInfo(folder).path();
    if (!QFileInfo(folder).isWritable() || !QFileInfo(parent).isWritable()) {
        failInstall(QStringLiteral("you may not change the install folder %1").arg(folder));
        return;
    }

    // 6. Copy the new version beside the running one; until the swap, the running folder is
    // untouched whatever happens. What an earlier update left under the two names goes; anything
    // else there stops the update. The copy's folder gets the install marker first, so that it
    // is known as the update's own however early the copy is cut short.
    const QString staging = folder + QLatin1String(kStagingSuffix);
    const QString backup = folder + QLatin1String(kBackupSuffix);
    for (const QString& leftover : {staging, backup}) {
        if (!removeUpdateCopy(files_, leftover, folder, std::nullopt)) {
            failInstall(QStringLiteral("%1 is in the way; move it elsewhere and try again").arg(leftover));
            return;
        }
    }
    const QString marker = QLatin1String(kInstallMarker);
    if (::mkdir(QFile::encodeName(staging).constData(), 0700) != 0) {
        failInstall(QStringLiteral("could not make the folder %1 (%2)").arg(staging, systemErrorText()));
        return;
    }
    if (!QFile::copy(QDir(fresh).filePath(marker), QDir(staging).filePath(marker))) {
        ::rmdir(QFile::encodeName(staging).constData());
        failInstall(QStringLiteral("could not write into the folder %1").arg(staging));
        return;
    }
    updateLog().info(QStringLiteral("Copying version %1 beside the install").arg(version));
    const ChildProcessResult copy = run(
        config_.copyProgram, {QStringLiteral("-a"), QStringLiteral("-T"), QStringLiteral("--"), fresh, staging});
    // Asked to quit while copying: the running folder was never touched.
    if (copy.stopped || quitRequested()) {
        removeUpdateCopy(files_, staging, folder, std::nullopt);
        stopInstallForQuit();
        return;
    }
    if (!copy.succeeded()) {
        const QString why = copy.started ? ChildProcess::failureDescription(ChildProcess::outputText(copy.output))
                                         : copy.startError;
        removeUpdateCopy(files_, staging, folder, std::nullopt);
        setState(State::error(QStringLiteral("Failed to copy new app: ") + why));
        return;
    }
    if (!copy.output.isEmpty())
        updateLog().info(QStringLiteral("cp output: ") + ChildProcess::outputText(copy.output));

    // 7. Swap the two folders in one step, so that the install's name always holds a whole
    // version. A file system that cannot swap gets two renames, the running folder first aside
    // as the backup (put back at start should the second never happen).
    updateLog().info(QStringLiteral("Version %1 copied; swapping it with the running one").arg(version));
    QString previous = staging;
    if (const FileSteps::Exchange swap = files_.exchange(staging, folder); swap != FileSteps::Exchange::done) {
        if (swap == FileSteps::Exchange::failed) {
            const QString why = systemErrorText();
            removeUpdateCopy(files_, staging, folder, std::nullopt);
            failInstall(QStringLiteral("could not put the new version in place (%1)").arg(why));
            return;
        }
        if (!files_.rename(folder, backup)) {
            const QString why = systemErrorText();
            removeUpdateCopy(files_, staging, folder, std::nullopt);
            failInstall(QStringLiteral("could not move the running version aside (%1)").arg(why));
            return;
        }
        if (!files_.rename(staging, folder)) {
            const QString why = systemErrorText();
            if (!files_.rename(backup, folder)) {
                const QString text = QStringLiteral("Failed to copy new app: %1; the previous version could not be "
                                                    "restored, its backup is at %2")
                                         .arg(why, backup);
                updateLog().fault(text);
                setState(State::error(text));
                return;
            }
            removeUpdateCopy(files_, staging, folder, std::nullopt);
            setState(State::error(QStringLiteral("Failed to copy new app: ") + why));
            return;
        }
        previous = backup;
    }
    updateLog().info(QStringLiteral("Version %1 is in place; removing the previous one").arg(version));
    removeUpdateCopy(files_, previous, folder, std::nullopt);
    // The archive and the unpacked release go now: the exec below skips every destructor.
    removePath(unpacked);
    QFile::remove(archive);
    updateLog().info(QStringLiteral("Update installed successfully, relaunching\u2026"));

    // 8. Relaunch: this process becomes the new version's program, unless it was asked to quit
    // meanwhile; then the new version starts with the next start.
    if (quitRequested()) {
        updateLog().info(QStringLiteral("Ridgelark is quitting; version %1 starts next time").arg(version));
        setState({Phase::idle, {}});
        return;
    }
    const QString next = QDir(folder).filePath(QStringLiteral("bin/ridgelark"));
    QString error;
    if (!process_->replace(next, {}, &error)) {
        updateLog().error(QStringLiteral("Relaunch failed: ") + error);
        setState(State::error(QStringLiteral("The update is installed, but Ridgelark could not restart (%1); quit "
                                             "and start it again")
                                  .arg(error)));
    }
}

QTimeZone UpdateService::localZone() const
{
    return clock_.timeZone();
}
