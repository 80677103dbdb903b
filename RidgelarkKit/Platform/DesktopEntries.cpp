/*
 * Reads and launches .desktop application entries through GIO, and turns what was read into a name
 * and an icon to show. Reading and launching take the same path: check the file, get the
 * libraries, load the entry anew from disk. They stop at the first step that fails, so no entry is
 * kept between calls. The static helpers work on a name, key or path they are given and make no
 * GIO calls themselves.
 */
#include "Platform/DesktopEntries.h"

#include "Platform/GioLibrary.h"
#include "Platform/IconTheme.h"
#include "Platform/Log.h"

#include <QFileInfo>

namespace {

const Logger& launcherLog()
{
    static const Logger log(QStringLiteral("Launcher"));
    return log;
}

// Owns one GObject reference.
template <typename T>
struct GRef {
    T* p = nullptr;
    // Takes over the caller's reference without adding one. Null is allowed and skips the unref.
    explicit GRef(T* object) : p(object) {}
    ~GRef()
    {
        if (p)
            gobjectLibrary()->g_object_unref(p);
    }
    // A copy would unref the same object twice.
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
};

// GIO and GObject, opened on the first entry read; nullptr when either is missing.
const GioLibrary* libraries()
{
    // GIO alone is of no use here, since GRef gives its objects back through the GObject library.
    return gobjectLibrary() ? gioLibrary() : nullptr;
}

class GioDesktopEntries final : public DesktopEntries {
public:
    DesktopEntry read(const QString& path) override
    {
        DesktopEntry entry;
        if (!isDesktopFile(path))
            return entry;
        const GioLibrary* gio = libraries();
        if (!gio)
            return entry;
        GRef<GDesktopAppInfo> info(gio->g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()));
        if (!info.p)
            return entry;
        // From here the entry counts as valid even when it has neither name nor icon.
        entry.valid = true;
        // The Name for the user's language, as the library picks it; none when the entry has no
        // Name (the library's own stand-in name is not used).
        if (char* name = gio->g_desktop_app_info_get_locale_string(info.p, "Name")) {
            entry.name = QString::fromUtf8(name);
            g_free(name);
        }
        // The library hands out a newly allocated string, so it is freed once its text is copied.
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
        const GioLibrary* gio = libraries();
        if (!gio) {
            launcherLog().error(QStringLiteral("Not launching %1: the desktop library is not available").arg(path));
            return false;
        }
        GRef<GDesktopAppInfo> info(gio->g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()));
        if (!info.p) {
            launcherLog().error(QStringLiteral("Not launching %1: it is no readable application entry").arg(path));
            return false;
        }
        GRef<GAppLaunchContext> context(gio->g_app_launch_context_new());
        GError* error = nullptr;
        const bool ok = gio->g_app_info_launch(reinterpret_cast<GAppInfo*>(info.p), nullptr, context.p, &error);
        if (!ok) {
            // The error is checked before its message is read, so a failure without details is
            // still logged.
            launcherLog().error(QStringLiteral("Launching %1 failed: %2")
                                    .arg(path, error ? QString::fromUtf8(error->message) : QString()));
            g_clear_error(&error);
        }
        return ok;
    }
};

} // namespace

QString DesktopEntries::displayName(const QString& path, const DesktopEntry& entry)
{
    // A name of blanks only counts as missing, but a real name is returned with its own spaces.
    // Without one, "/apps/editor.desktop" shows as "editor": the suffix cut off below has 8
    // characters.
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
    // Only an absolute path is taken as an image file; anything else is looked up as a theme icon
    // name.
    if (iconKey.startsWith(QLatin1Char('/')))
        return QFileInfo(iconKey).isFile() ? QIcon(iconKey) : QIcon();
    return IconTheme::icon(iconKey);
}

std::unique_ptr<DesktopEntries> DesktopEntries::system()
{
    return std::make_unique<GioDesktopEntries>();
}
