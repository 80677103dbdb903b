#include "Platform/Process/MemoryRelease.h"

#include <QtGui/private/qfont_p.h>

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryRelease {

namespace {
KeptStore* stores = nullptr; // the living stores, the newest first
int forgotten = 0;
} // namespace

KeptStore::KeptStore(std::function<void()> forget) : forget_(std::move(forget)), next_(stores)
{
    stores = this;
}

KeptStore::~KeptStore()
{
    for (KeptStore** at = &stores; *at; at = &(*at)->next_) {
        if (*at == this) {
            *at = next_;
            break;
        }
    }
}

void forgetKept()
{
    ++forgotten;
    for (KeptStore* store = stores; store; store = store->next_)
        store->forget_();
    // The font cache holds every engine loaded so far (a face and its glyphs per family, weight
    // and size) until it passes a few megabytes; emptied, it lets go of those no text holds, and
    // a font in use loads its engine again when next drawn.
    if (QFontCache* fonts = QFontCache::instance())
        fonts->clear();
    returnFreePages();
}

void returnFreePages()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    ::malloc_trim(0);
#endif
}

int forgetCount()
{
    return forgotten;
}

} // namespace MemoryRelease
