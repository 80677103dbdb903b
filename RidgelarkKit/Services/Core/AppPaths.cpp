/*
 * Derives the program's folders from the environment passed in, so the same variables give the
 * same paths. XDG variables count only when they hold absolute paths; otherwise a default under
 * HOME or the private temporary folder is used. appSupportFile() and profileFolders() both build
 * on appSupportFolder(), which picks the base folder and can create the result.
 */
#include "Services/Core/AppPaths.h"

#include "Platform/Files/FileSteps.h"

#include <QDir>

namespace AppPaths {

QString applicationSupportDirectory(const Environment& environment)
{
    const QString xdg = environment.value(QStringLiteral("XDG_DATA_HOME"));
    // A relative path would depend on the current directory, so it is treated like an unset
    // variable.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    const QString home = environment.value(QStringLiteral("HOME"));
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return QDir::cleanPath(home + QStringLiteral("/.local/share"));
    return QString();
}

QString privateTemporaryFolder(const Environment& environment)
{
    return FileSteps::privateTemporaryFolder(environment.temporaryFolder());
}

QString runtimeFolder(const Environment& environment)
{
    const QString xdg = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    // An absolute path is not enough here: a folder that fails the privacy check is passed over
    // for the temporary one.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg) && FileSteps::isPrivateFolder(xdg, FileSteps::Links::follow, FileSteps::Others::refuse))
        return QDir::cleanPath(xdg);
    return privateTemporaryFolder(environment);
}

namespace {

QString configHome(const Environment& environment)
{
    QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        const QString home = environment.value(QStringLiteral("HOME"));
        config = home + QStringLiteral("/.config");
    }
    return QDir::cleanPath(config);
}

} // namespace

QString configurationFolder(const Environment& environment)
{
    return configHome(environment) + QStringLiteral("/Ridgelark");
}

QStringList profileFolders(const Environment& environment)
{
    const QString config = configurationFolder(environment);
    // Only the configuration folder needs making here, since appSupportFolder(true) creates the
    // other.
    QDir().mkpath(config);
    return {config, appSupportFolder(true, environment)};
}

QString appSupportFolder(bool create, const Environment& environment)
{
    QString base = applicationSupportDirectory(environment);
    // An empty base would put the folder directly under the root, as "/Ridgelark".
    if (base.isEmpty())
        base = privateTemporaryFolder(environment);
    const QString folder = base + QStringLiteral("/Ridgelark");
    if (create)
        QDir().mkpath(folder);
    return folder;
}

QString appSupportFile(const QString& name, const Environment& environment)
{
    return appSupportFolder(true, environment) + QLatin1Char('/') + name;
}

} // namespace AppPaths
