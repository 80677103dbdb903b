#include "App/AppDelegate.h"

#include "App/RidgelarkApp.h"
#include "Notch/NotchContainerView.h"
#include "Notch/NotchGeometry.h"
#include "Notch/NotchPanel.h"
#include "Platform/Log.h"
#include "Platform/ScreenDescriptor.h"

#include <QVBoxLayout>

AppDelegate::AppDelegate() = default;
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    appLog().info(QStringLiteral("Ridgelark %1 launched").arg(QString::fromUtf8(RidgelarkApp::versionString())));

    panel_ = std::make_unique<NotchPanel>();
    container_ = new NotchContainerView(panel_.get());
    auto* layout = new QVBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container_);

    QtScreenSource screens;
    const auto all = screens.screens();
    std::optional<ScreenDescriptor> screen = screens.mainScreen();
    if (!screen && !all.empty())
        screen = all.front();
    if (screen) {
        const NotchGeometry g(&*screen);
        const QRectF f(screen->frame.center().x() - g.collapsedWidth / 2,
                       screen->frame.y() + screen->frame.height() - g.collapsedHeight, g.collapsedWidth,
                       g.collapsedHeight);
        panel_->setFrameGlobal(f);
    }
    panel_->orderFront();
}
