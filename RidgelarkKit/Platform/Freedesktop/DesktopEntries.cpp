/*
 * Reads desktop entry files through GIO and GLib and passes launches on to the shared Launcher.
 * read() takes the validity, icon and NoDisplay flag from a GDesktopAppInfo, while the name comes
 * from a second, separate parse of the same file, because the caller's language list decides it.
 * Both read() and launch() turn away a path without the ".desktop" suffix before any library is
 * touched. The static helpers work without GIO: they turn what read() returned into a label and an
 * icon, and find the applications folder.
 */
#include "Platform/Freedesktop/DesktopEntries.h"

#include "Platform/Freedesktop/GioLibrary.h"
#include "Platform/Freedesktop/IconTheme.h"
#include "Platform/Core/Log.h"
#include "Platform/Process/Launcher.h"

#include <QDir>
#include <QFileInfo>

namespace {

const Logger& launcherLog()
{
    static const Logger log(QStringLiteral("Launcher"));
    return log;
}

// GIO and GObject, opened on the first entry read; nullptr when either is missing.
const GioLibrary* libraries()
{
    // GObject is asked for first because GObjectRef's destructor uses its table without a null
    // check; a non-null result here means both tables are loaded.
    return gobjectLibrary() ? gioLibrary() : nullptr;
}

// The Name of the entry at `path` in the first of `languages` it has one for, else its plain
// Name; empty when it has none.
QString localizedName(const QString& path, const QStringList& languages)
{
    GKeyFile* file = g_key_file_new();
    QString name;
    // Without KEEP_TRANSLATIONS GLib keeps only the translations for the process locale, and the
    // Name[...] lookups for other languages would find nothing.
    if (g_key_file_load_from_file(file, QFile::encodeName(path).constData(), G_KEY_FILE_KEEP_TRANSLATIONS, nullptr)) {
        QStringList keys;
        for (const QString& language : languages)
            keys.append(QStringLiteral("Name[%1]").arg(language));
        keys.append(QStringLiteral("Name"));
        // With languages "de", "fr" and an entry holding only Name[fr] and Name, the lookup of
        // Name[de] gives null and Name[fr] ends the loop. An empty value ends it too, since only a
        // missing key gives null.
        for (const QString& key : keys) {
            if (char* value = g_key_file_get_string(file, G_KEY_FILE_DESKTOP_GROUP, key.toUtf8().constData(), nullptr)) {
                name = QString::fromUtf8(value);
                g_free(value);
                break;
            }
        }
    }
    g_key_file_free(file);
    return name;
}

class GioDesktopEntries final : public DesktopEntries {
public:
    GioDesktopEntries(QStringList languages, std::shared_ptr<Launcher> launcher)
        : languages_(std::move(languages)), launcher_(std::move(launcher))
    {
    }

    DesktopEntry read(const QString& path) override
    {
        DesktopEntry entry;
        if (!isDesktopFile(path))
            return entry;
        const GioLibrary* gio = libraries();
        if (!gio)
            return entry;
        // Null when GIO cannot load the file as an application entry; the entry then stays
        // invalid. Otherwise the reference is dropped on return.
        GObjectRef<GDesktopAppInfo> info(gio->g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()));
        if (!info.p)
            return entry;
        entry.valid = true;
        // None when the entry has no Name (the library's own stand-in name is not used).
        entry.name = localizedName(path, languages_);
        if (char* icon = gio->g_desktop_app_info_get_string(info.p, "Icon")) {
            entry.icon = QString::fromUtf8(icon);
            g_free(icon);
        }
        entry.noDisplay = gio->g_desktop_app_info_get_nodisplay(info.p);
        return entry;
    }

    bool launch(const QString& path) override
    {
        if (!isDesktopFile(path))
            return false;
        QString error;
        if (!launcher_->launchEntry(path, &error)) {
            launcherLog().error(QStringLiteral("Not launching %1: %2").arg(path, error));
            return false;
        }
        return true;
    }

private:
    QStringList languages_;
    std::shared_ptr<Launcher> launcher_;
};

} // namespace

QString DesktopEntries::displayName(const QString& path, const DesktopEntry& entry)
{
    // Trimming only serves the test: a name of blanks falls through to the file name, any other is
    // returned with its spaces.
    if (!entry.name.trimmed().isEmpty())
        return entry.name;
    QString file = QFileInfo(path).fileName();
    if (file.endsWith(QLatin1String(".desktop")))
        file.chop(8);
    return file;
}

QIcon DesktopEntries::icon(const QString& iconKey)
{
    if (iconKey.isEmpty())
        return {};
    // An absolute path whose file is missing gives an empty icon; it is not looked up in the
    // theme.
    if (iconKey.startsWith(QLatin1Char('/')))
        return QFileInfo(iconKey).isFile() ? QIcon(iconKey) : QIcon();
    return IconTheme::icon(iconKey);
}

std::unique_ptr<DesktopEntries> DesktopEntries::system(QStringList languages, std::shared_ptr<Launcher> launcher)
{
    return std::make_unique<GioDesktopEntries>(std::move(languages), std::move(launcher));
}

QString DesktopEntries::applicationsFolder(const QStringList& dataFolders)
{
    for (const QString& folder : dataFolders) {
        const QString applications = QDir(folder).filePath(QStringLiteral("applications"));
        if (QFileInfo(applications).isDir())
            return applications;
    }
    return {};
}
