#pragma once
// One load at a time where the newest wins: starting a load cancels the running one, and only the
// load started last may deliver its result. Results are delivered on the main thread, never
// during start() itself, and never after the SupersedingLoad is destroyed.
#include "Platform/Web/WebClient.h"

#include <QObject>
#include <functional>
#include <memory>

class SupersedingLoad {
public:
    // Begins the work; it must call the completion at most once, with its result.
    template <typename Result>
    using Starter = std::function<std::unique_ptr<PendingWork>(std::function<void(Result)>)>;

    SupersedingLoad() = default;
    SupersedingLoad(const SupersedingLoad&) = delete;
    SupersedingLoad& operator=(const SupersedingLoad&) = delete;
    ~SupersedingLoad() { cancel(); }

    // Cancels the running load and begins a new one with `start`. `finish` receives the result
    // if this load is still the newest when it completes.
    template <typename Result>
    void start(Starter<Result> start, std::function<void(Result)> finish)
    {
        cancel();
        const quint64 generation = ++generation_;
        running_ = true;
        auto deliver = [this, generation, finish = std::move(finish), alive = std::weak_ptr<int>(alive_)](Result result) {
            if (alive.expired() || generation != generation_)
                return;
            // Always on a later turn of the loop, so a load that completes at once behaves like one
            // that completes later.
            QMetaObject::invokeMethod(
                &context_,
                [this, generation, finish, alive, result = std::move(result)]() mutable {
                    if (alive.expired() || generation != generation_)
                        return;
                    running_ = false;
                    pending_.reset();
                    finish(std::move(result));
                },
                Qt::QueuedConnection);
        };
        auto work = start(std::move(deliver));
        if (generation == generation_ && running_)
            pending_ = std::move(work);
    }

    // Cancels the running load; it delivers nothing.
    void cancel()
    {
        ++generation_;
        running_ = false;
        pending_.reset();
    }

    // A load was started and has neither delivered nor been cancelled.
    bool isRunning() const { return running_; }

private:
    QObject context_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    quint64 generation_ = 0;
    bool running_ = false;
    std::unique_ptr<PendingWork> pending_;
};
