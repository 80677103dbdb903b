#pragma once
// What the market stores (coins, quotes, rates) have in common: the list last loaded, when it was
// loaded, whether a load runs, and the refresh cycle that starts a load and drops the one it
// replaces. A store owns one feed and hands it the callbacks that emit its own signals.
//
// A load that brings an empty list keeps the last one (no network, or an answer that did not
// decode) unless the store says an empty list is the answer (nothing was asked for).
#include "Services/Core/RefreshCycle.h"

#include <QDateTime>
#include <QList>
#include <functional>
#include <optional>
#include <utility>

template <typename Item>
class MarketFeed {
public:
    using Items = QList<Item>;
    using Load = SupersedingLoad::Starter<Items>;

    // Called after the list, the time of the last load or the loading flag changed.
    struct Notify {
        std::function<void()> items;
        std::function<void()> updated;
        std::function<void()> loading;
    };

    MarketFeed(double minimumAgeSeconds, RefreshCycle::Clock clock, Notify notify)
        : cycle_(minimumAgeSeconds, std::move(clock)), notify_(std::move(notify))
    {
    }

    const Items& items() const { return items_; }
    const std::optional<QDateTime>& updated() const { return updated_; }
    bool loading() const { return loading_; }

    // Whether a refresh should load: no load runs and the list is missing or old enough.
    bool isDue() const { return !loading_ && cycle_.isDue(updated_, !items_.isEmpty()); }

    // Starts `load`, replacing a running one. Its list is published with the time of the load;
    // an empty one only when `emptyIsAnswer`, else the last list stays as it was.
    void fetch(Load load, bool emptyIsAnswer = false)
    {
        setLoading(true);
        cycle_.template begin<Items>(std::move(load), [this, emptyIsAnswer](Items result) {
            if (result.isEmpty() && !emptyIsAnswer) {
                setLoading(false);
                return;
            }
            items_ = std::move(result);
            notify_.items();
            updated_ = cycle_.now();
            notify_.updated();
            setLoading(false);
        });
    }

    // The list counts as never loaded: the next refresh loads.
    void forgetUpdated()
    {
        updated_.reset();
        notify_.updated();
    }

    // Keeps the items for which `listed` holds (after the user changed the list).
    template <typename Predicate>
    void keepOnly(Predicate listed)
    {
        Items kept;
        for (const Item& item : items_)
            if (listed(item))
                kept << item;
        if (kept == items_)
            return;
        items_ = std::move(kept);
        notify_.items();
    }

private:
    void setLoading(bool value)
    {
        if (loading_ == value)
            return;
        loading_ = value;
        notify_.loading();
    }

    Items items_;
    std::optional<QDateTime> updated_;
    bool loading_ = false;
    RefreshCycle cycle_;
    Notify notify_;
};
