/*
 * Logs the version, shows a new notch controller, offers it to the debug controls and then keeps
 * it.
 */
#include "App/AppDelegate.h"

#include "App/RidgelarkApp.h"
#include "Debug/DebugSignalControls.h"
#include "Notch/NotchController.h"
#include "Platform/Log.h"

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    appLog().info(QStringLiteral("Ridgelark %1 launched").arg(QString::fromUtf8(RidgelarkApp::versionString())));
    auto controller = std::make_unique<NotchController>();
    controller->show();
    // the status-bar menu is built here
    DebugSignalControls::installIfEnabled(controller.get());
    // Moving the pointer leaves the controller's address unchanged; until here notch() returns
    // null.
    notch_ = std::move(controller);
}
