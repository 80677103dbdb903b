#pragma once
// Results worked out lately, kept by what they were worked out from, so that a tile repainting
// with the same inputs works nothing out again. Bounded: when full it starts afresh; when the panel
// has stayed closed a while, what was not asked for again since goes (MemoryRelease).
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
        if (auto old = aged_.find(key); old != aged_.end()) {
            Value value = std::move(*old);
            aged_.erase(old);
            return *kept_.insert(std::move(key), std::move(value));
        }
        return *kept_.insert(std::move(key), std::forward<Make>(make)());
    }

private:
    QHash<Key, Value> kept_;
    QHash<Key, Value> aged_; // set aside by a release under way, served until it ends
    qsizetype capacity_;
    MemoryRelease::KeptStore store_{[this] { kept_ = {}; aged_ = {}; },
                                    [this] { aged_ = std::exchange(kept_, {}); },
                                    [this] { aged_ = {}; }};
};
