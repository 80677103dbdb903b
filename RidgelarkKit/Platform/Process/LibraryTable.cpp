/*
 * Wraps dlopen and dlsym and remembers why something could not be had, so that load() can judge
 * after filling a table whether it is complete.
 */
#include "Platform/Process/LibraryTable.h"

#include "Platform/Core/Log.h"

#include <dlfcn.h>

LibraryTable::LibraryTable(const char* file) : file_(file)
{
    handle_ = ::dlopen(file, RTLD_LAZY | RTLD_LOCAL);
    if (!handle_) {
        const char* why = ::dlerror();
        error_ = why ? QString::fromLocal8Bit(why) : QStringLiteral("%1 not loaded").arg(QLatin1String(file));
    }
}

void* LibraryTable::symbol(const char* name)
{
    if (!handle_)
        return nullptr;
    ::dlerror();
    void* found = ::dlsym(handle_, name);
    // Keeps the first failure only: with two functions missing, the report names the one asked for
    // first.
    if (!found && error_.isEmpty())
        error_ = QStringLiteral("%1 has no function %2").arg(QLatin1String(file_), QLatin1String(name));
    return found;
}

void LibraryTable::report() const
{
    static const Logger log(QStringLiteral("Libraries"));
    log.error(QStringLiteral("Not available: %1").arg(error_));
}

void LibraryTable::close()
{
    if (handle_)
        ::dlclose(handle_);
    // A cleared handle makes isOpen() false and a second close() do nothing.
    handle_ = nullptr;
}
