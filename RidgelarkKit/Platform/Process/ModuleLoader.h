#pragma once
// The program's own modules: shared libraries beside its executable (in the build folder the
// tests' copies sit beside theirs), loaded when a feature first needs them and never unloaded.
#include <QtGlobal>

class Logger;

namespace ModuleLoader {

// Loads the module `file` and returns its entry point `entry`; nullptr (logged to `log` with
// `name`, e.g. "Calendar module") when the file is missing, does not load or has no such entry.
QFunctionPointer entry(const char* file, const char* entry, const char* name, const Logger& log);

} // namespace ModuleLoader
