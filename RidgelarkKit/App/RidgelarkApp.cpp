#include "App/RidgelarkApp.h"

#include "App/AppDelegate.h"
#include "Debug/WidgetRenderHarness.h"

#include <QApplication>
#include <QPalette>
#include <QTimer>
#include <cstring>

const char* RidgelarkApp::versionString()
{
    static const char* version = RIDGELARK_VERSION_STRING;
    return (version && *version) ? version : "dev";
}

void RidgelarkApp::applyDarkPalette()
{
    // Menus and dialogs of the panel share the dark look of the glass whatever the desktop theme.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QPalette p;
    p.setColor(QPalette::Window, QColor(30, 32, 38));
    p.setColor(QPalette::WindowText, QColor(235, 235, 240));
    p.setColor(QPalette::Base, QColor(22, 24, 29));
    p.setColor(QPalette::AlternateBase, QColor(36, 38, 45));
    p.setColor(QPalette::Text, QColor(235, 235, 240));
    p.setColor(QPalette::Button, QColor(44, 47, 55));
    p.setColor(QPalette::ButtonText, QColor(235, 235, 240));
    p.setColor(QPalette::ToolTipBase, QColor(44, 47, 55));
    p.setColor(QPalette::ToolTipText, QColor(235, 235, 240));
    p.setColor(QPalette::Highlight, QColor(10, 132, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(140, 140, 150));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 128));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 128));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 128));
    QApplication::setPalette(p);
}

int RidgelarkApp::run(int argc, char** argv)
{
    if (WidgetRenderHarness::runIfRequested(argc, argv))
        return 0;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ridgelark"));
    QApplication::setOrganizationDomain(QStringLiteral("ridgelark.org"));
    QApplication::setDesktopFileName(QStringLiteral("org.ridgelark.Ridgelark"));
    // An accessory program: no window of its own keeps it alive, and it has no taskbar entry.
    QApplication::setQuitOnLastWindowClosed(false);
    applyDarkPalette();

    AppDelegate delegate;
    QTimer::singleShot(0, &delegate, [&delegate] { delegate.applicationDidFinishLaunching(); });
    return app.exec();
}
