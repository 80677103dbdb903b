/*
 * Finds icons for files and passes files on to the desktop: file manager, clipboard, application
 * chooser and drops. Icons go by file type and are cached under the key iconName() builds.
 * Revealing and opening send D-Bus calls without waiting for the reply, and revealing falls back
 * to xdg-open through the launcher. The bus is fetched anew for each action, so its absence is
 * noticed at the time of use.
 */
#include "Platform/Files/FileActions.h"

#include "Platform/Freedesktop/IconTheme.h"
#include "Platform/Core/Log.h"
#include "Platform/Freedesktop/SessionBus.h"
#include "Platform/Process/Launcher.h"

#include <QClipboard>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

#include <fcntl.h>
#include <unistd.h>

namespace {

const Logger& fileLog()
{
    static const Logger log(QStringLiteral("Shelf"));
    return log;
}

class DesktopFileActions final : public FileActions {
public:
    DesktopFileActions(std::shared_ptr<Launcher> launcher, Bus bus) : launcher_(std::move(launcher)), bus_(std::move(bus)) {}

    QIcon icon(const QString& path) override
    {
        const QString name = iconName(path);
        // One icon per file type, and there are only so many types.
        if (auto it = cache_.constFind(name); it != cache_.constEnd())
            return *it;
        // Tries the type's own icon, then its generic one, then a plain text icon. For
        // "text-plain|text-x-generic|text/plain" section 0 is "text-plain" and section 1 is
        // "text-x-generic".
        QIcon icon = IconTheme::icon(name.section(QLatin1Char('|'), 0, 0));
        if (icon.isNull())
            icon = IconTheme::icon(name.section(QLatin1Char('|'), 1, 1));
        if (icon.isNull())
            icon = IconTheme::icon(QStringLiteral("text-x-generic"));
        // The whole cache is dropped once it holds 257 icons, and the new one starts it again. An
        // icon that was not found is cached as well, so the theme is not searched for it each
        // time.
        if (cache_.size() > 256)
            cache_.clear();
        cache_.insert(name, icon);
        return icon;
    }

    void reveal(const QString& path) override
    {
        const QUrl url = QUrl::fromLocalFile(path);
        if (auto bus = bus_()) {
            QDBusMessage call = QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
                QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
            call << QStringList{url.toString(QUrl::FullyEncoded)} << QString();
            const QString folder = QFileInfo(path).absolutePath();
            // Asked without waiting; a bus without a file manager answers with an error.
            QDBusPendingCall pending = bus->asyncCall(call, 3000);
            // The answer may come after this object is gone. The watcher therefore belongs to the
            // application, and the handler holds the folder and a share of the launcher instead of
            // `this`.
            auto* watcher = new QDBusPendingCallWatcher(pending, qApp);
            QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [watcher, folder, launcher = launcher_] {
                watcher->deleteLater();
                // A timeout after 3000 ms counts as an error too, so the folder is still opened
                // when the file manager does not answer.
                if (watcher->isError())
                    openFolder(*launcher, folder);
            });
            return;
        }
        openFolder(*launcher_, QFileInfo(path).absolutePath());
    }

    void copyToClipboard(const QString& path) override
    {
        // The clipboard takes ownership of the data.
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setMimeData(mimeData(path));
    }

    bool canOpenWith() override
    {
        auto bus = bus_();
        if (!bus || !bus->interface())
            return false;
        // This call waits for the bus to answer. It asks whether the portal is running now; one
        // that could be started on demand but is not running counts as no.
        const QDBusReply<bool> owned = bus->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.portal.Desktop"));
        return owned.isValid() && owned.value();
    }

    void openWith(const QString& path) override
    {
        auto bus = bus_();
        if (!bus)
            return;
        // The portal takes the file as an open descriptor, so it acts on exactly this file.
        const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
        // O_PATH needs no read permission on the file itself, so this fails for a missing path or
        // a folder that may not be searched, not for an unreadable file.
        if (fd < 0) {
            fileLog().error(QStringLiteral("Cannot open %1 for the application chooser").arg(path));
            return;
        }
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.OpenURI"), QStringLiteral("OpenFile"));
        QVariantMap options;
        // Makes the portal show the chooser instead of going straight to the default application.
        options.insert(QStringLiteral("ask"), true);
        call << QString() << QVariant::fromValue(QDBusUnixFileDescriptor(fd)) << options;
        ::close(fd); // the descriptor object keeps its own duplicate
        bus->asyncCall(call, 5000);
    }

private:
    // Static, so the late answer in reveal() can use it without the object that asked.
    static void openFolder(Launcher& launcher, const QString& folder)
    {
        const QString opener = launcher.findProgram(QStringLiteral("xdg-open"));
        // The folder's path is absolute: xdg-open never reads it as an option.
        if (opener.isEmpty() || !launcher.startDetached(opener, {folder})) {
            fileLog().error(QStringLiteral("Cannot open the folder %1: xdg-open %2")
                                .arg(folder, opener.isEmpty() ? QStringLiteral("is not installed")
                                                              : QStringLiteral("could not be started")));
        }
    }

    std::shared_ptr<Launcher> launcher_;
    // Called without a check, so it must hold a function; system() puts in the session bus when
    // given none.
    Bus bus_;
    QHash<QString, QIcon> cache_;
};

} // namespace

// Takes a drop as a copy if offered, else as a link. A drag that offers only a move is refused,
// since the source might then remove its file.
bool FileActions::acceptFilesDrop(QDropEvent* event)
{
    const Qt::DropActions offered = event->possibleActions();
    const Qt::DropAction action = offered.testFlag(Qt::CopyAction) ? Qt::CopyAction
                                  : offered.testFlag(Qt::LinkAction) ? Qt::LinkAction
                                                                     : Qt::IgnoreAction;
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return false;
    }
    // Set before accepting, because the action the source proposed may be a move even where a copy
    // is possible too.
    event->setDropAction(action);
    event->accept();
    return true;
}

// The caller owns the result until it hands it on, as copyToClipboard() does.
QMimeData* FileActions::mimeData(const QString& path)
{
    auto* data = new QMimeData;
    const QUrl url = QUrl::fromLocalFile(path);
    data->setUrls({url});
    // File managers paste a file when this marker is on the clipboard.
    data->setData(QStringLiteral("x-special/gnome-copied-files"),
                  QByteArray("copy\n") + url.toEncoded());
    return data;
}

QString FileActions::iconName(const QString& path)
{
    // "<icon>|<generic icon>|<type>"; the type goes along so the cache keys by it.
    const QFileInfo info(path);
    const QMimeDatabase db;
    // The type is judged by the file's name alone, so the contents are not read. "notes.txt" gives
    // "text-plain|text-x-generic|text/plain".
    const QMimeType type = info.isDir() ? db.mimeTypeForName(QStringLiteral("inode/directory"))
                                        : db.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    // Folders get a fixed key whose specific and generic names are the same.
    if (info.isDir())
        return QStringLiteral("folder|folder|inode/directory");
    return type.iconName() + QLatin1Char('|') + type.genericIconName() + QLatin1Char('|') + type.name();
}

std::unique_ptr<FileActions> FileActions::system(std::shared_ptr<Launcher> launcher, Bus bus)
{
    if (!bus)
        bus = [] { return SessionBus::connection(); };
    return std::make_unique<DesktopFileActions>(std::move(launcher), std::move(bus));
}
