#include "Theme/FrameClock.h"

#include <algorithm>
#include <limits>

FrameClock::FrameClock(QObject* parent) : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &FrameClock::wake);
    clock_.start();
}

void FrameClock::request(QObject* owner, int delayMs, std::function<void()> frame)
{
    std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
    for (Entry& e : firing_)
        if (e.owner == owner)
            e.frame = nullptr;
    entries_.push_back(Entry{owner, owner, clock_.elapsed() + std::max(0, delayMs), std::move(frame)});
    arm();
}

void FrameClock::cancel(const QObject* owner)
{
    std::erase_if(entries_, [owner](const Entry& e) { return e.owner == owner; });
    // A frame of the wake-up under way that has not run yet does not run either.
    for (Entry& e : firing_)
        if (e.owner == owner)
            e.frame = nullptr;
    arm();
}

bool FrameClock::isPending(const QObject* owner) const
{
    const auto mine = [owner](const Entry& e) { return e.owner == owner && e.frame; };
    return std::any_of(entries_.begin(), entries_.end(), mine) || std::any_of(firing_.begin(), firing_.end(), mine);
}

void FrameClock::arm()
{
    // The frames of a wake-up ask for their next ones as they run: the timer is set once, after.
    if (waking_)
        return;
    if (entries_.empty()) {
        timer_.stop();
        armedFor_ = -1;
        return;
    }
    qint64 first = std::numeric_limits<qint64>::max();
    for (const Entry& e : entries_)
        first = std::min(first, e.due);
    // The timer is set for the earliest frame, also when that one moved later (it was cancelled);
    // one already set for it is left as it is.
    if (timer_.isActive() && armedFor_ == first)
        return;
    const qint64 wait = std::max<qint64>(0, first - clock_.elapsed());
    armedFor_ = first;
    timer_.start(int(std::min<qint64>(wait, std::numeric_limits<int>::max())));
}

void FrameClock::wake()
{
    ++wakes_;
    // Every frame due now or within kJoinMs runs; each may ask for its next frame meanwhile.
    const qint64 until = clock_.elapsed() + kJoinMs;
    firing_.clear();
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (it->due <= until) {
            firing_.push_back(std::move(*it));
            it = entries_.erase(it);
        } else {
            ++it;
        }
    }
    waking_ = true;
    QList<const QObject*> ran;
    for (size_t i = 0; i < firing_.size(); ++i) {
        // Taken out first: the frame may ask for its next one, or cancel others.
        std::function<void()> frame = std::move(firing_[i].frame);
        firing_[i].frame = nullptr;
        if (frame && firing_[i].alive) {
            ran.append(firing_[i].owner);
            frame();
        }
    }
    waking_ = false;
    firing_.clear();
    arm();
    emit woke(ran);
}
