#pragma once
// Stand-ins for the microphone-mute and Do-Not-Disturb sources of SystemStatusMonitor.
#include "Platform/Freedesktop/DoNotDisturbSource.h"
#include "Platform/Sound/MicrophoneMuteSource.h"
#include "Services/System/SystemStatusMonitor.h"

#include <deque>

class FakeMicrophoneMuteSource final : public MicrophoneMuteSource {
public:
    bool started = false;
    // Reports a reading as the sound server's thread would: callable from any thread.
    void report(bool muted) { deliver(muted); }

protected:
    void begin() override { started = true; }
};

class FakeDoNotDisturbSource final : public DoNotDisturbSource {
public:
    DoNotDisturbReading next;
    int reads = 0;
    bool answerLater = false; // keep the answers until answerAll()
    void read(std::function<void(DoNotDisturbReading)> done) override
    {
        ++reads;
        if (answerLater)
            waiting_.push_back(std::move(done));
        else
            done(next);
    }
    void watch(std::function<void()> changed) override
    {
        ++watches;
        changed_ = std::move(changed);
    }
    // What a change signal of either service does.
    void announceChange()
    {
        if (changed_)
            changed_();
    }
    int watches = 0;
    void answerAll()
    {
        auto waiting = std::move(waiting_);
        for (auto& done : waiting)
            done(next);
    }

private:
    std::deque<std::function<void(DoNotDisturbReading)>> waiting_;
    std::function<void()> changed_;
};

// Fake status sources, for a monitor built with sources().
struct ScopedStatusSources {
    std::shared_ptr<FakeMicrophoneMuteSource> microphone = std::make_shared<FakeMicrophoneMuteSource>();
    std::shared_ptr<FakeDoNotDisturbSource> doNotDisturb = std::make_shared<FakeDoNotDisturbSource>();
    SystemStatusMonitor::Sources sources() { return {microphone, doNotDisturb}; }
};
