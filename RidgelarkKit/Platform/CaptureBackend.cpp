/*
 * Loads the capture module from the executable's folder and shares one backend across the process.
 * Callers reach it through loaded(), which runs load() on the first call and returns the stored
 * pointer afterwards, including a null from a failed load.
 */
#include "Platform/CaptureBackend.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace {

const Logger& captureLog()
{
    static const Logger log(QStringLiteral("Capture"));
    return log;
}

// The module beside the program's executable (in the build folder the tests' copy sits beside
// theirs). It is never unloaded.
CaptureBackend* load()
{
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kCaptureModuleFile));
    if (!QFileInfo(path).isFile()) {
        captureLog().error(QStringLiteral("Capture module not found: %1").arg(path));
        return nullptr;
    }
    QLibrary library(path);
    if (!library.load()) {
        captureLog().error(QStringLiteral("Capture module not loaded: %1").arg(library.errorString()));
        return nullptr;
    }
    const auto entry = reinterpret_cast<CaptureModuleEntry>(library.resolve(kCaptureModuleEntry));
    if (!entry) {
        captureLog().error(QStringLiteral("Capture module has no entry point: %1").arg(path));
        return nullptr;
    }
    // Passing the function lets the module apply the program's own format choice without linking
    // against the program.
    return entry(&lowQualityFormat);
}

} // namespace

CaptureBackend* CaptureBackend::loaded()
{
    // Initialised once, even with concurrent first callers. The backend belongs to the module, so
    // callers must not delete it.
    static CaptureBackend* const backend = load();
    return backend;
}
