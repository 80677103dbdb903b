#include "App/AppStartup.h"
#include "App/RidgelarkApp.h"
#include "Platform/Log.h"
#include "support/FakePlatform.h"

#include <gtest/gtest.h>

TEST(AppStartup, LogsTheLaunchLineWithTheVersion)
{
    FakePlatform platform;
    platform.screens.list = {FakeScreens::plain()};
    LogCapture log;
    AppStartup startup(platform.services());
    startup.start();
    const QString expected = QStringLiteral("Ridgelark %1 launched").arg(RidgelarkApp::versionString());
    EXPECT_TRUE(log.contains(expected, "app")) << log.messages().join("\n").toStdString();
}
