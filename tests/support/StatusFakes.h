#pragma once
// Stand-ins for the microphone-mute and Do-Not-Disturb sources of SystemStatusMonitor.
#include "Platform/DoNotDisturbSource.h"
#include "Platform/MicrophoneMuteSource.h"
#include "Services/SystemStatusMonitor.h"
#include "support/Fakes.h"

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
    void answerAll()
    {
        auto waiting = std::move(waiting_);
        for (auto& done : waiting)
            done(next);
    }

private:
    std::deque<std::function<void(DoNotDisturbReading)>> waiting_;
};

// Fake status sources and their clock, for a monitor built with sources().
struct ScopedStatusSources {
    std::shared_ptr<FakeMicrophoneMuteSource> microphone = std::make_shared<FakeMicrophoneMuteSource>();
    std::shared_ptr<FakeDoNotDisturbSource> doNotDisturb = std::make_shared<FakeDoNotDisturbSource>();
    ManualScheduler clock;
    SystemStatusMonitor::Sources sources() { return {microphone, doNotDisturb, &clock}; }
};
