#include "Platform/Process/MemoryRelease.h"

#include <QtGlobal>

// Qt's font cache is reached through a private header, whose interface may change with any Qt
// version: used only where it is installed and its layout is the one this code was written for.
#if defined(__has_include)
#if __has_include(<QtGui/private/qfont_p.h>) && QT_VERSION >= QT_VERSION_CHECK(6, 4, 0) \
    && QT_VERSION < QT_VERSION_CHECK(7, 0, 0)
#include <QtGui/private/qfont_p.h>
#include <QtGui/private/qfontengine_p.h>
#define RIDGELARK_CLEARS_FONT_CACHE 1
#endif
#endif

#include <array>
#include <utility>
#include <vector>

#include <QSet>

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
    // and size) until it passes a few megabytes. Only those nothing else holds go: the engines of
    // a font a live QFont has drawn with, of a laid-out text and the parts of a merging engine
    // stay, cached under their keys, so that the next draw of a text in use finds its engine as
    // before instead of matching and opening its face again (milliseconds each).
#if defined(RIDGELARK_CLEARS_FONT_CACHE)
    QFontCache* cache = QFontCache::instance();
    if (!cache)
        return;
    // Engine data a QFont holds (the cache's own reference aside), with the engines it had.
    struct UsedData {
        QFontDef def;
        QFontEngineData* data;
        std::array<QFontEngine*, QChar::ScriptCount> engines;
    };
    std::vector<UsedData> used;
    for (auto it = cache->engineDataCache.cbegin(); it != cache->engineDataCache.cend(); ++it) {
        QFontEngineData* data = it.value();
        if (data->ref.loadRelaxed() <= 1)
            continue;
        UsedData u{it.key(), data, {}};
        for (int i = 0; i < QChar::ScriptCount; ++i) {
            u.engines[size_t(i)] = data->engines[i];
            // Held for the slot through the clear, which empties every slot.
            if (data->engines[i])
                data->engines[i]->ref.ref();
        }
        used.push_back(std::move(u));
    }
    // Every cached engine is held through the clear too; afterwards a hold that is an engine's
    // only reference tells that nothing uses it.
    std::vector<std::pair<QFontCache::Key, QFontEngine*>> entries;
    QSet<QFontEngine*> held;
    for (auto it = cache->engineCache.cbegin(); it != cache->engineCache.cend(); ++it) {
        QFontEngine* engine = it.value().data;
        if (!engine)
            continue;
        entries.emplace_back(it.key(), engine);
        if (!held.contains(engine)) {
            held.insert(engine);
            engine->ref.ref();
        }
    }
    cache->clear();
    // Merging engines nobody uses go first: each lets go of the engines it merged, which may then
    // be unused themselves.
    auto letGoUnused = [&held](bool multi) {
        bool gone = false;
        for (auto it = held.begin(); it != held.end();) {
            QFontEngine* engine = *it;
            if ((engine->type() == QFontEngine::Multi) == multi && engine->ref.loadRelaxed() == 1) {
                engine->ref.deref();
                delete engine;
                it = held.erase(it);
                gone = true;
            } else {
                ++it;
            }
        }
        return gone;
    };
    while (letGoUnused(true)) {
    }
    letGoUnused(false);
    for (const auto& [key, engine] : entries)
        if (held.contains(engine))
            cache->insertEngine(key, engine, true);
    for (UsedData& u : used) {
        // The slot takes over the hold taken for it.
        for (int i = 0; i < QChar::ScriptCount; ++i)
            u.data->engines[i] = u.engines[size_t(i)];
        cache->insertEngineData(u.def, u.data);
    }
    for (QFontEngine* engine : std::as_const(held))
        engine->ref.deref(); // the cache holds it again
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
