/*
 * Loads the capture module at the first request and keeps its backend for the life of the process.
 */
#include "Platform/Media/CaptureBackend.h"

#include "Platform/Core/Log.h"
#include "Platform/Process/ModuleLoader.h"

#include <atomic>

namespace {

std::atomic<bool> moduleWasLoaded{false};

const Logger& captureLog()
{
    static const Logger log(QStringLiteral("Capture"));
    return log;
}

CaptureBackend* load()
{
    const auto entry = reinterpret_cast<CaptureModuleEntry>(
        ModuleLoader::entry(kCaptureModuleFile, kCaptureModuleEntry, "Capture module", captureLog()));
    return entry ? entry(&lowQualityFormat) : nullptr;
}

} // namespace

CaptureBackend* CaptureBackend::loaded()
{
    // Runs load() once; a failure is kept too, so later calls return nullptr without another try.
    static CaptureBackend* const backend = load();
    moduleWasLoaded = backend != nullptr;
    return backend;
}

bool CaptureBackend::moduleLoaded()
{
    // Reads the flag only, so asking does not load the module.
    return moduleWasLoaded;
}
