/*
 * Turns the name of a library beside the executable into a callable entry point; each step that
 * fails logs its own reason and ends in nullptr.
 */
#include "Platform/Process/ModuleLoader.h"

#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace ModuleLoader {

QFunctionPointer entry(const char* file, const char* entry, const char* name, const Logger& log)
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(file));
    if (!QFileInfo(path).isFile()) {
        log.error(QStringLiteral("%1 not found: %2").arg(QLatin1String(name), path));
        return nullptr;
    }
    // Destroying a QLibrary does not unload what it loaded, so the returned pointer stays usable
    // after this local object is gone.
    QLibrary library(path);
    if (!library.load()) {
        log.error(QStringLiteral("%1 not loaded: %2").arg(QLatin1String(name), library.errorString()));
        return nullptr;
    }
    const QFunctionPointer found = library.resolve(entry);
    if (!found)
        log.error(QStringLiteral("%1 has no entry point: %2").arg(QLatin1String(name), path));
    return found;
}

} // namespace ModuleLoader
