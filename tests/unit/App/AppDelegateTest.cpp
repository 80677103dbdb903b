/*
 * Checks that AppDelegate logs the launch line with the program's version once launching has
 * finished. LogCapture is made before the delegate, so nothing logged from its construction on is
 * missed.
 */
#include "App/AppDelegate.h"
#include "App/RidgelarkApp.h"
#include "Platform/Log.h"
#include "support/FakePlatform.h"

#include <gtest/gtest.h>

TEST(AppDelegate, LogsTheLaunchLineWithTheVersion)
{
    FakePlatform platform;
    platform.screens.list = {FakeScreens::plain()};
    LogCapture log;
    AppDelegate delegate(platform.services());
    delegate.applicationDidFinishLaunching();
    const QString expected = QStringLiteral("Ridgelark %1 launched").arg(RidgelarkApp::versionString());
    EXPECT_TRUE(log.contains(expected, "app")) << log.messages().join("\n").toStdString();
}
