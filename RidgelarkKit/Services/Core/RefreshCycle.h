#pragma once
// The refresh cycle the online stores share. A store's refresh() asks isDue() (after its own
// tests, such as "skip while loading") and, when a load is due, calls its fetch(), which starts
// the load through begin(): a newer load cancels the older one, whose result is never delivered.
// There is no timer and no retry: a store is as fresh as the last refresh() that found it stale.
//
//   refresh(): if (loading) return; if (cycle.isDue(updated, conditions.has_value())) fetch();
//   fetch():   loading = true; cycle.begin<Outcome>([in](auto done) { return load(in, done); },
//                                           [this](Outcome o) { loading = false; ...publish... });
#include "Services/Core/SupersedingLoad.h"

#include <QDateTime>
#include <functional>
#include <optional>

class RefreshCycle {
public:
    using Clock = std::function<QDateTime()>;

    // `minimumAgeSeconds`: a result younger than this is kept. `clock` gives the current time
    // (the system clock when empty).
    explicit RefreshCycle(double minimumAgeSeconds, Clock clock);

    double minimumAge() const { return minimumAge_; }
    QDateTime now() const;

    // Whether a load is due for a result published at `updated`: always without `updated`; when
    // the age is at least the minimum age; and, below it, only when no result is present. An
    // `updated` in the future (the clock was set back) counts as stale.
    bool isDue(const std::optional<QDateTime>& updated, bool resultPresent) const;

    // Starts a load, replacing the running one (see SupersedingLoad).
    template <typename Result>
    void begin(SupersedingLoad::Starter<Result> start, std::function<void(Result)> finish)
    {
        load_.start<Result>(std::move(start), std::move(finish));
    }
    bool isRunning() const { return load_.isRunning(); }
    void cancel() { load_.cancel(); }

private:
    double minimumAge_;
    Clock clock_;
    SupersedingLoad load_;
};
