#include "Platform/DesktopEntries.h"

#include "Platform/IconTheme.h"
#include "Platform/Log.h"

#include <QFileInfo>

// GLib's headers use a member called "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#pragma pop_macro("signals")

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
    explicit GRef(T* object) : p(object) {}
    ~GRef()
    {
        if (p)
            g_object_unref(p);
    }
    GRef(const GRef&) = delete;
    GRef& operator=(const GRef&) = delete;
};

class GioDesktopEntries final : public DesktopEntries {
public:
    DesktopEntry read(const QString& path) override
    {
        DesktopEntry entry;
        if (!isDesktopFile(path))
            return entry;
        GRef<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()));
        if (!info.p)
            return entry;
        entry.valid = true;
        // The Name for the user's language, as the library picks it; none when the entry has no
        // Name (the library's own stand-in name is not used).
        if (char* name = g_desktop_app_info_get_locale_string(info.p, "Name")) {
            entry.name = QString::fromUtf8(name);
            g_free(name);
        }
        if (char* icon = g_desktop_app_info_get_string(info.p, "Icon")) {
            entry.icon = QString::fromUtf8(icon);
            g_free(icon);
        }
        entry.noDisplay = g_desktop_app_info_get_nodisplay(info.p);
        return entry;
    }

    bool launch(const QString& path) override
    {
        if (!isDesktopFile(path))
            return false;
        GRef<GDesktopAppInfo> info(g_desktop_app_info_new_from_filename(QFile::encodeName(path).constData()));
        if (!info.p) {
            launcherLog().error(QStringLiteral("Not launching %1: it is no readable application entry").arg(path));
            return false;
        }
        GRef<GAppLaunchContext> context(g_app_launch_context_new());
        GError* error = nullptr;
        const bool ok = g_app_info_launch(G_APP_INFO(info.p), nullptr, context.p, &error);
        if (!ok) {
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
    if (iconKey.startsWith(QLatin1Char('/')))
        return QFileInfo(iconKey).isFile() ? QIcon(iconKey) : QIcon();
    return IconTheme::icon(iconKey);
}

std::unique_ptr<DesktopEntries> DesktopEntries::system()
{
    return std::make_unique<GioDesktopEntries>();
}
