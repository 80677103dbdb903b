#include "Platform/Core/RasterThreads.h"

#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <dlfcn.h>
#include <link.h>

#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
namespace {

struct CodeRange {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
    bool contains(std::uintptr_t a) const { return a >= begin && a < end; }
};

struct Search {
    std::uintptr_t probe = 0;
    CodeRange found;
};

// The executable part of the loaded object that holds `probe`.
int findCode(dl_phdr_info* info, size_t, void* data)
{
    auto* s = static_cast<Search*>(data);
    bool holds = false;
    CodeRange code;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const auto& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD)
            continue;
        const std::uintptr_t begin = info->dlpi_addr + ph.p_vaddr;
        const std::uintptr_t end = begin + ph.p_memsz;
        if (s->probe >= begin && s->probe < end)
            holds = true;
        if (ph.p_flags & PF_X) {
            code.begin = code.begin ? std::min(code.begin, begin) : begin;
            code.end = std::max(code.end, end);
        }
    }
    if (!holds)
        return 0;
    s->found = code;
    return 1;
}

// Qt GUI's code, found from one of its exported functions (the destructor of QImage).
const CodeRange& guiCode()
{
    static const CodeRange range = [] {
        Search s;
        s.probe = reinterpret_cast<std::uintptr_t>(dlsym(RTLD_DEFAULT, "_ZN6QImageD1Ev"));
        if (s.probe)
            dl_iterate_phdr(findCode, &s);
        return s.found;
    }();
    return range;
}

using GlobalInstance = QThreadPool* (*)();

GlobalInstance qtGlobalInstance()
{
    static const auto real = reinterpret_cast<GlobalInstance>(dlsym(RTLD_NEXT, "_ZN11QThreadPool14globalInstanceEv"));
    if (!real)
        std::abort(); // Qt Core always has it: a program without it could not have been linked
    return real;
}

} // namespace

// Takes the place of Qt Core's function in this program (see the header).
__attribute__((noinline)) QThreadPool* QThreadPool::globalInstance()
{
    const auto caller = reinterpret_cast<std::uintptr_t>(__builtin_extract_return_addr(__builtin_return_address(0)));
    if (guiCode().contains(caller))
        return nullptr;
    return qtGlobalInstance()();
}
#endif

bool RasterThreads::paintInline()
{
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
    // Found once here, not in the middle of the first frame.
    (void)qtGlobalInstance();
    return guiCode().end != 0;
#else
    return false;
#endif
}
