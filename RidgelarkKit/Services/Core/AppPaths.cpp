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

QString applicationSupportDirectory(const Environment& environment)
{
    const QString xdg = environment.value(QStringLiteral("XDG_DATA_HOME"));
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    const QString home = environment.value(QStringLiteral("HOME"));
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return QDir::cleanPath(home + QStringLiteral("/.local/share"));
    return QString();
}

QString privateTemporaryFolder(const Environment& environment)
{
    // The folder made for one temporary base stays in use while that base does.
    static QString cached, cachedBase;
    // As QDir::tempPath(): $TMPDIR, else /tmp.
    const QString tmp = environment.value(QStringLiteral("TMPDIR"));
    const QString base = QDir::cleanPath(tmp.isEmpty() ? QStringLiteral("/tmp") : QDir(tmp).absolutePath());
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

QString runtimeFolder(const Environment& environment)
{
    const QString xdg = environment.value(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg) && isPrivateFolder(xdg, Links::follow, Others::refuse))
        return QDir::cleanPath(xdg);
    return privateTemporaryFolder(environment);
}

namespace {

QString configHome(const Environment& environment)
{
    QString config = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    if (config.isEmpty() || !QDir::isAbsolutePath(config)) {
        const QString home = environment.value(QStringLiteral("HOME"));
        config = (home.isEmpty() ? QDir::homePath() : home) + QStringLiteral("/.config");
    }
    return QDir::cleanPath(config);
}

} // namespace

QString configurationFolder(const Environment& environment)
{
    return configHome(environment) + QStringLiteral("/Ridgelark");
}

QString profileKey(const Environment& environment)
{
    const QString config = configHome(environment);
    QString data = applicationSupportDirectory(environment);
    if (data.isEmpty())
        data = privateTemporaryFolder(environment);
    return config + QLatin1Char('\n') + QDir::cleanPath(data);
}

QString appSupportFolder(bool create, const Environment& environment)
{
    QString base = applicationSupportDirectory(environment);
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
