/*
 * Looks icons up by name through QIcon, after a setup of Qt's application-wide theme settings that
 * runs once, at the first lookup.
 */
#include "Platform/Freedesktop/IconTheme.h"

#include <QDir>
#include <QStandardPaths>

namespace {

void prepare()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    QStringList paths = QIcon::themeSearchPaths();
    const QStringList folders = QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation);
    for (const QString& folder : folders) {
        const QString icons = QDir(folder).filePath(QStringLiteral("icons"));
        // Appended after the paths Qt already has, so those are searched first.
        if (!paths.contains(icons) && QDir(icons).exists())
            paths.append(icons);
    }
    QIcon::setThemeSearchPaths(paths);
    // hicolor is the base theme others fall back to, so it counts as no theme chosen.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    if (QIcon::fallbackThemeName().isEmpty())
        QIcon::setFallbackThemeName(QStringLiteral("hicolor"));
}

} // namespace

namespace IconTheme {

QIcon icon(const QString& name)
{
    prepare();
    return QIcon::fromTheme(name);
}

} // namespace IconTheme
