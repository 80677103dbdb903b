#pragma once
// Results worked out lately, kept by what they were worked out from, so that a tile repainting
// with the same inputs works nothing out again. Bounded: when full it starts afresh; emptied when
// the panel has stayed closed a while (MemoryRelease::forgetKept).
#include "Platform/Process/MemoryRelease.h"

#include <QHash>
#include <utility>

template <typename Key, typename Value>
class KeptResults {
public:
    explicit KeptResults(qsizetype capacity) : capacity_(capacity) {}

    // The value kept for `key`, or else the one `make()` returns, kept from now on. The reference
    // holds until the next call.
    template <typename Make>
    const Value& get(Key key, Make&& make)
    {
        if (const auto it = kept_.constFind(key); it != kept_.constEnd())
            return *it;
        if (kept_.size() >= capacity_)
            kept_.clear();
        return *kept_.insert(std::move(key), std::forward<Make>(make)());
    }

private:
    QHash<Key, Value> kept_;
    qsizetype capacity_;
    MemoryRelease::KeptStore store_{[this] { kept_ = {}; }};
};
