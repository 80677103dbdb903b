#pragma once
// A notch controller over fake screens, pointer, windows and clock, with its own data folder and
// preferences. Tests step the clock and flush queued work themselves.
#include "Notch/NotchController.h"
#include "Platform/UserDefaults.h"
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
        savedData_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", data_.path().toUtf8());
        platform.screens.list = {FakeScreens::plain(1920, 1080, 25)};
    }
    void TearDown() override
    {
        controller.reset();
        qputenv("XDG_DATA_HOME", savedData_);
    }
    NotchController& make(bool onboarded = true)
    {
        defaults.defaults().setBool("ridgelark.onboardingCompleted", onboarded);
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
    QByteArray savedData_;
    ScopedDefaults defaults;
    FakePlatform platform;
    FakeScreens& screens = platform.screens;
    FakePointer& pointer = platform.pointer;
    FakeWindows& windows = platform.windows;
    ManualScheduler& clock = platform.clock;
    std::unique_ptr<NotchController> controller;
};
