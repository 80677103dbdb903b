#pragma once
// A notch controller over fake screens, pointer, windows and clock, with its own data folder and
// preferences. Tests step the clock and flush queued work themselves.
#include "Notch/NotchController.h"
#include "Platform/Files/UserDefaults.h"
#include "support/FakePlatform.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class ControllerFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform.dataFolder = data_.path();
        platform.screens.list = {FakeScreens::plain(1920, 1080, 25)};
    }
    void TearDown() override { controller.reset(); }
    NotchController& make(bool onboarded = true)
    {
        defaults.setBool("ridgelark.onboardingCompleted", onboarded);
        controller = std::make_unique<NotchController>(platform.services());
        controller->reposition();
        flush();
        return *controller;
    }
    static void flush() { QCoreApplication::sendPostedEvents(); }
    void step(double seconds)
    {
        clock.advance(seconds);
        flush();
    }

    QTemporaryDir data_;
    FakePlatform platform;
    UserDefaults& defaults = *platform.defaults;
    FakeScreens& screens = platform.screens;
    FakePointer& pointer = platform.pointer;
    FakeWindows& windows = platform.windows;
    ManualScheduler& clock = platform.clock;
    std::unique_ptr<NotchController> controller;
};
