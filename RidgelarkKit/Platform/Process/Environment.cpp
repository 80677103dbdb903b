/*
 * Derives folders and message languages from a stored copy of the environment variables, so a
 * later change to the process's own environment does not alter the answers.
 */
#include "Platform/Process/Environment.h"

#include <QDir>

#include <glib.h>

Environment Environment::process()
{
    Environment environment;
    environment.variables_ = QProcessEnvironment::systemEnvironment();
    return environment;
}

QString Environment::temporaryFolder() const
{
    const QString tmp = value(QStringLiteral("TMPDIR"));
    // A relative TMPDIR is resolved against the current working directory.
    return QDir::cleanPath(tmp.isEmpty() ? QStringLiteral("/tmp") : QDir(tmp).absolutePath());
}

QStringList Environment::languages() const
{
    QString chosen;
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
        chosen = value(QLatin1String(name));
        // A variable set to an empty text is passed over like an unset one.
        if (!chosen.isEmpty())
            break;
    }
    QStringList languages;
    for (const QString& language : chosen.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        gchar** variants = g_get_locale_variants(language.toUtf8().constData());
        for (gchar** v = variants; *v; ++v) {
            const QString variant = QString::fromUtf8(*v);
            // The first place wins: "de_DE:de" gives "de_DE", "de", and the second "de" is
            // dropped.
            if (!languages.contains(variant))
                languages.append(variant);
        }
        g_strfreev(variants);
    }
    // Removed wherever it stood, then appended, so "C" is there once and last, even with no
    // variable set.
    languages.removeAll(QStringLiteral("C"));
    languages.append(QStringLiteral("C"));
    return languages;
}

QStringList Environment::systemDataFolders() const
{
    QStringList folders;
    for (const QString& folder : value(QStringLiteral("XDG_DATA_DIRS")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(folder))
            folders.append(QDir::cleanPath(folder));
    // Also reached when every listed entry was relative.
    if (folders.isEmpty())
        folders = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    return folders;
}
