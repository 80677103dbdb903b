/*
 * Builds screen descriptions and runs scheduled work on a clock that moves only in advance().
 * Scheduling files a shared entry under a rising id and returns a handle that refers to it weakly;
 * cancelling only marks the entry, and advance() erases it later.
 */
#include "support/Fakes.h"

#include <algorithm>
#include <cmath>

ScreenDescriptor FakeScreens::plain(double w, double h, double menuBar, const QString& name)
{
    ScreenDescriptor s;
    s.name = name;
    s.frame = QRectF(0, 0, w, h);
    // Y grows upward, so the bar comes off the top: height 1080 with a bar of 25 leaves 0 to 1055.
    s.visibleFrame = QRectF(0, 0, w, h - menuBar);
    return s;
}

ScreenDescriptor FakeScreens::notched(double notchW, double inset, double w, double h)
{
    ScreenDescriptor s = plain(w, h, inset, "Built-in");
    s.safeAreaTopInset = inset;
    const double side = (w - notchW) / 2;
    s.auxiliaryTopLeftArea = QRectF(0, h - inset, side, inset);
    s.auxiliaryTopRightArea = QRectF(w - side, h - inset, side, inset);
    return s;
}

class ManualWork final : public ScheduledWork {
public:
    explicit ManualWork(std::shared_ptr<ManualScheduler::Entry> e) : entry_(std::move(e)) {}
    // Dropping the handle cancels the work, so callers must keep it.
    ~ManualWork() override { cancel(); }
    void cancel() override
    {
        if (auto e = entry_.lock())
            e->cancelled = true;
    }

private:
    std::weak_ptr<ManualScheduler::Entry> entry_;
};

std::unique_ptr<ScheduledWork> ManualScheduler::after(double seconds, std::function<void()> work)
{
    const double d = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    auto e = std::make_shared<Entry>(Entry{now_ + d, 0, std::move(work)});
    entries_.emplace(nextId_++, e);
    return std::make_unique<ManualWork>(e);
}

std::unique_ptr<ScheduledWork> ManualScheduler::every(double seconds, std::function<void()> work)
{
    auto e = std::make_shared<Entry>(Entry{now_ + seconds, seconds, std::move(work)});
    entries_.emplace(nextId_++, e);
    return std::make_unique<ManualWork>(e);
}

int ManualScheduler::pending() const
{
    return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                          [](const auto& kv) { return !kv.second->cancelled; }));
}

void ManualScheduler::advance(double seconds)
{
    // The slack lets work run whose due time rounding has pushed just past the end.
    const double end = now_ + seconds + 1e-9;
    for (;;) {
        // The earliest live entry that is due.
        auto best = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end();) {
            if (it->second->cancelled) {
                it = entries_.erase(it);
                continue;
            }
            // Strictly earlier wins, so on a tie the lowest id, scheduled first, runs first.
            if (it->second->due <= end && (best == entries_.end() || it->second->due < best->second->due))
                best = it;
            ++it;
        }
        if (best == entries_.end())
            break;
        auto entry = best->second;
        now_ = std::max(now_, entry->due);
        // Rescheduling or erasing comes before the work runs, so the work may cancel itself or add
        // entries. A period of 1 from time 0 runs at 1, 2 and 3 in advance(3).
        if (entry->period > 0)
            entry->due += entry->period;
        else
            entries_.erase(best);
        auto work = entry->work;
        work();
    }
    now_ = std::max(now_, end - 1e-9);
}
