#include "Services/Core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace AppPaths {

bool isPrivateFolder(const QString& path, Links links, Others others)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st{};
    if ((links == Links::follow ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    return others == Others::shutOut && ::chmod(native.constData(), 0700) == 0;
}

QString applicationSupportDirectory()
{
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return QDir::cleanPath(home + QStringLiteral("/.local/share"));
    return QString();
}

QString privateTemporaryFolder()
{
    // The folder made for one temporary base stays in use while that base does.
    static QString cached, cachedBase;
    const QString base = QDir::tempPath();
    if (!cached.isEmpty() && cachedBase == base && isPrivateFolder(cached, Links::refuse, Others::shutOut))
        return cached;
    cachedBase = base;
    const QString named = base + QStringLiteral("/ridgelark-%1").arg(::getuid());
    const QByteArray namedBytes = QFile::encodeName(named);
    ::mkdir(namedBytes.constData(), 0700);
    if (isPrivateFolder(named, Links::refuse, Others::shutOut)) {
        cached = named;
        return cached;
    }
    // Someone else holds the name: make a fresh folder that only we can reach.
    QByteArray templ = QFile::encodeName(named + QStringLiteral("-XXXXXX"));
    if (char* made = ::mkdtemp(templ.data())) {
        cached = QFile::decodeName(made);
        return cached;
    }
    return named;
}

QString runtimeFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg) && isPrivateFolder(xdg, Links::follow, Others::refuse))
        return QDir::cleanPath(xdg);
    return privateTemporaryFolder();
}

namespace {

QString configHome()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(config);
}

} // namespace

QString configurationFolder()
{
    return configHome() + QStringLiteral("/Ridgelark");
}

QString profileKey()
{
    const QString config = configHome();
    QString data = applicationSupportDirectory();
    if (data.isEmpty())
        data = privateTemporaryFolder();
    return config + QLatin1Char('\n') + QDir::cleanPath(data);
}

QString appSupportFolder(bool create)
{
    QString base = applicationSupportDirectory();
    if (base.isEmpty())
        base = privateTemporaryFolder();
    const QString folder = base + QStringLiteral("/Ridgelark");
    if (create)
        QDir().mkpath(folder);
    return folder;
}

QString appSupportFile(const QString& name)
{
    return appSupportFolder() + QLatin1Char('/') + name;
}

} // namespace AppPaths
