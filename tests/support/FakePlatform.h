#pragma once
// A PlatformServices made of fakes: fake screens, pointer, windows and a manual clock, quiet
// status sources and an in-memory login item. Tests adjust the members and hand services() to
// the store graph or the controller; the fakes must outlive what they were handed to.
#include "Platform/LoginItemBackend.h"
#include "Platform/PlatformServices.h"
#include "support/FakeSoundPlayer.h"
#include "support/Fakes.h"
#include "support/ManualWallClock.h"
#include "support/SensorFakes.h"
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
    std::shared_ptr<ManualWallClock> wallClock = std::make_shared<ManualWallClock>();
    std::shared_ptr<FakeSoundPlayer> sound = std::make_shared<FakeSoundPlayer>();
    // No controller, no sensors, no battery; tests fill these in.
    std::shared_ptr<FakeSmc> smc = [] { auto s = std::make_shared<FakeSmc>(); s->present = false; return s; }();
    std::shared_ptr<FakeSensorClient> temperatureSensors = std::make_shared<FakeSensorClient>();
    std::shared_ptr<FakeMachineIdentity> machineIdentity = std::make_shared<FakeMachineIdentity>();
    std::shared_ptr<FakePowerSupplies> powerSupplies = std::make_shared<FakePowerSupplies>();
    std::shared_ptr<FakeThermalState> thermalState = std::make_shared<FakeThermalState>();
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
        s.wallClock = wallClock;
        s.sound = sound;
        s.smc = std::make_shared<FakeSmcTransport>(smc);
        s.temperatureSensors = temperatureSensors;
        s.machineIdentity = machineIdentity;
        s.powerSupplies = powerSupplies;
        s.thermalState = thermalState;
        s.systemCounters = systemCounters;
        return s;
    }

    template <typename T>
    static std::shared_ptr<T> unowned(T& object)
    {
        return std::shared_ptr<T>(std::shared_ptr<void>(), &object);
    }
};
