#pragma once
// A PlatformServices made of fakes: fake screens, pointer, windows and a manual clock, quiet
// status sources and an in-memory login item. Tests adjust the members and hand services() to
// the store graph or the controller; the fakes must outlive what they were handed to.
#include "Platform/LoginItemBackend.h"
#include "Platform/PlatformServices.h"
#include "support/Fakes.h"
#include "support/StatusFakes.h"
#include "support/SystemFakes.h"

#include <memory>

class MemoryLoginItem final : public LoginItemBackend {
public:
    LoginItemStatus current = LoginItemStatus::NotRegistered;
    LoginItemStatus status() override { return current; }
    bool registerItem(QString*) override
    {
        current = LoginItemStatus::Enabled;
        return true;
    }
    bool unregisterItem(QString*) override
    {
        current = LoginItemStatus::NotRegistered;
        return true;
    }
};

struct FakePlatform {
    FakeScreens screens;
    FakePointer pointer;
    FakeWindows windows;
    ManualScheduler clock;
    std::shared_ptr<FakeMicrophoneMuteSource> microphone = std::make_shared<FakeMicrophoneMuteSource>();
    std::shared_ptr<FakeDoNotDisturbSource> doNotDisturb = std::make_shared<FakeDoNotDisturbSource>();
    std::shared_ptr<LoginItemBackend> loginItems = std::make_shared<MemoryLoginItem>();
    std::shared_ptr<FakeSystemCounters> systemCounters = std::make_shared<FakeSystemCounters>();

    PlatformServices services()
    {
        PlatformServices s;
        s.screens = unowned(screens);
        s.pointer = unowned(pointer);
        s.windows = unowned(windows);
        s.scheduler = unowned(clock);
        s.microphone = microphone;
        s.doNotDisturb = doNotDisturb;
        s.loginItems = loginItems;
        s.systemCounters = systemCounters;
        return s;
    }

    template <typename T>
    static std::shared_ptr<T> unowned(T& object)
    {
        return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
    }
};
