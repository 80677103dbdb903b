#include "App/AppStartup.h"

#include "App/RidgelarkApp.h"
#include "App/TrayIcon.h"
#include "Notch/NotchContentView.h"
#include <QMenu>
#include "Debug/DebugSignalControls.h"
#include "Notch/NotchController.h"
#include "Platform/Core/PlatformServices.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Platform/Freedesktop/DesktopPreferences.h"
#include "Platform/Freedesktop/FontFormats.h"
#include "Platform/Core/Log.h"

AppStartup::AppStartup(PlatformServices platform, bool debugSignals, bool traceDetails)
    : platform_(std::move(platform)), debugSignals_(debugSignals), traceDetails_(traceDetails)
{
}
AppStartup::~AppStartup() = default;

void AppStartup::start()
{
    appLog().info(QStringLiteral("Ridgelark %1 launched").arg(QString::fromUtf8(RidgelarkApp::versionString())));
    auto controller = std::make_unique<NotchController>(platform_);
    controller->show();
    // The detail lines follow the start-up lines: the first placement writes none.
    controller->setTracesDetails(traceDetails_);
    // The collapsed panel draws no text: the fonts are first needed from here on (the status
    // icon), and their configuration is read after the panel is on screen.
    FontFormats::leaveOutWebFonts();
    trayIcon_ = std::make_unique<TrayIcon>(controller.get(), controller->autostart(), platform_.pointer.get(),
                                           platform_.screens->hasDisplay());
    if (!TrayIcon::trayAvailable()) {
        // Without a tray the same menu opens from a secondary click on the collapsed notch.
        QMenu* menu = trayIcon_->menu();
        QObject::connect(controller->contentView(), &NotchContentView::secondaryClicked, menu,
                         [menu](const QPoint& at) { menu->popup(at); });
    }
    DebugSignalControls::installIfEnabled(debugSignals_, controller.get(), platform_.environment);
    notch_ = std::move(controller);
}

void AppStartup::openPanel()
{
    trace(QStringLiteral("Asked by a second start to open the panel"));
    // Pinned, as the tray's entry opens it: the pointer is elsewhere (on the terminal or launcher
    // that started the program), and an unpinned panel would close again at once.
    if (notch_)
        notch_->openPinned();
}
