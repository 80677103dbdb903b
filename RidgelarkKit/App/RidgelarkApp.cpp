#include "App/RidgelarkApp.h"

#include "App/AppDelegate.h"
#include "Theme/AppearanceSettings.h"
#include "Debug/DebugFlags.h"
#include "Debug/WidgetRenderHarness.h"
#include "Platform/Log.h"

#include <QApplication>
#include <QTimer>
#include <cstring>

const char* RidgelarkApp::versionString()
{
    static const char* version = RIDGELARK_VERSION_STRING;
    return (version && *version) ? version : "dev";
}

int RidgelarkApp::run(int argc, char** argv)
{
    setTraceMirroring(DebugFlags::enabled());
    if (WidgetRenderHarness::runIfRequested(argc, argv))
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ridgelark"));
    QApplication::setOrganizationDomain(QStringLiteral("ridgelark.org"));
    QApplication::setDesktopFileName(QStringLiteral("org.ridgelark.Ridgelark"));
    // An accessory program: no window of its own keeps it alive, and it has no taskbar entry.
    QApplication::setQuitOnLastWindowClosed(false);
    // Menus and dialogs of the panel share the dark look of the glass whatever the desktop theme.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setPalette(AppearanceSettings::darkPalette());

    AppDelegate delegate;
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return app.exec();
}
