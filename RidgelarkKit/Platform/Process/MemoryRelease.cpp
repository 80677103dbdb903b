#include "Platform/Process/MemoryRelease.h"

#include <QtGlobal>

// Qt's font cache is reached through a private header, whose interface may change with any Qt
// version: used only where it is installed and its layout is the one this code was written for.
#if defined(__has_include)
#if __has_include(<QtGui/private/qfont_p.h>) && QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) \
    && QT_VERSION < QT_VERSION_CHECK(7, 0, 0)
#include <QtGui/private/qfont_p.h>
#define RIDGELARK_CLEARS_FONT_CACHE 1
#endif
#endif

#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace MemoryRelease {

namespace {
KeptStore* stores = nullptr; // the living stores, the newest first
int forgotten = 0;
} // namespace

KeptStore::KeptStore(std::function<void()> forget, std::function<void()> age, std::function<void()> forgetAged)
    : forget_(std::move(forget)), age_(std::move(age)), forgetAged_(std::move(forgetAged)), next_(stores)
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
    forgetFonts();
    returnFreePages();
}

void ageKept()
{
    ++forgotten;
    for (KeptStore* store = stores; store; store = store->next_)
        if (store->age_)
            store->age_();
}

bool forgetAged(int index)
{
    KeptStore* store = stores;
    for (int i = 0; store && i < index; ++i)
        store = store->next_;
    if (!store)
        return false;
    if (store->forgetAged_)
        store->forgetAged_();
    else
        store->forget_();
    return true;
}

void forgetFonts()
{
    // The font cache holds every engine loaded so far (a face and its glyphs per family, weight
    // and size) until it passes a few megabytes; emptied, it lets go of those no text holds, and
    // a font in use loads its engine again when next drawn.
#if defined(RIDGELARK_CLEARS_FONT_CACHE)
    if (QFontCache* fonts = QFontCache::instance())
        fonts->clear();
#endif
}

void returnFreePages()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    ::malloc_trim(0);
#endif
}

bool clearsFontCache()
{
#if defined(RIDGELARK_CLEARS_FONT_CACHE)
    return true;
#else
    return false;
#endif
}

int forgetCount()
{
    return forgotten;
}

} // namespace MemoryRelease
