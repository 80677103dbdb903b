#include "App/TrayIcon.h"

#include "Notch/NotchController.h"
#include "Notch/NotchViewModel.h"
#include "Platform/Core/Log.h"
#include "Platform/Freedesktop/StatusItemClicks.h"
#include "Platform/WindowSystem/LayerShell.h"
#include "Platform/WindowSystem/Pointer.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Services/Core/AutostartService.h"
#include "Services/Core/UpdateService.h"
#include "Theme/Symbols.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

TrayIcon::TrayIcon(NotchController* controller, AutostartService* autostart, PointerSource* pointer,
                   bool hasDisplay, QObject* parent)
    : QObject(parent), controller_(controller), autostart_(autostart), pointer_(pointer)
{
    // Created first so the check mark has an item to follow.
    loginMenuItem_ = new QAction(QStringLiteral("Launch at Login"), this);
    loginMenuItem_->setCheckable(true);
    connect(loginMenuItem_, &QAction::triggered, this, [this] { toggleLogin(); });

    item_ = new QSystemTrayIcon(this);
    // Tray items carry no template tinting here: the symbol takes the desktop's text colour,
    // which the tray's panel is drawn to contrast with.
    QIcon icon = Symbols::icon(sym("rectangle.topthird.inset.filled"),
                               QGuiApplication::palette().color(QPalette::WindowText), 64);
    icon.setIsMask(true);
    item_->setIcon(icon);
    item_->setToolTip(QStringLiteral("Ridgelark"));

    buildMenu();
    item_->setContextMenu(menu_);
    // A primary click on the item opens the same menu: where the status area says the click was
    // when it says so (a status area over D-Bus), else where the pointer is (an X11 tray, which
    // reports no place; on Wayland the pointer is known only over our own windows).
    StatusItemClicks::watch();
    connect(item_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        const std::optional<QPoint> handed = StatusItemClicks::take();
        if (reason != QSystemTrayIcon::Trigger || !menu_ || menu_->isVisible())
            return;
        if (handed)
            menu_->popup(LayerShell::fromScreen(*handed));
        else if (pointer_)
            menu_->popup(ScreenCoordinates::pointToQt(pointer_->location()).toPoint());
    });
    // Without a display (off screen) there is no status area to show the item in. On Qt's
    // Wayland platform the only status area is the one the session offers over D-Bus: without it
    // Qt would fall back to embedding the item in an X11 tray, which a Wayland client cannot reach.
    if (hasDisplay && (!onQtWaylandPlatform() || trayAvailable()))
        item_->show();
}

TrayIcon::~TrayIcon()
{
    if (item_)
        item_->setContextMenu(nullptr);
    delete menu_;
}

bool TrayIcon::trayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::buildMenu()
{
    menu_ = new QMenu;
    menu_->setTitle(QStringLiteral("Ridgelark"));
    connect(menu_, &QMenu::aboutToShow, this, [this] {
        menuWillOpen();
        trace(QStringLiteral("Tray menu shown"));
    });
    connect(menu_, &QMenu::aboutToHide, this, [] { trace(QStringLiteral("Tray menu closed")); });

    auto add = [this](const QString& title, const QKeySequence& keys, void (TrayIcon::*action)()) {
        QAction* a = menu_->addAction(title);
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutVisibleInContextMenu(true);
        }
        connect(a, &QAction::triggered, this, [this, action] { (this->*action)(); });
        return a;
    };
    add(QStringLiteral("Open Ridgelark"), {}, &TrayIcon::openNotch);
    add(QStringLiteral("Settings\u2026"), QKeySequence(QStringLiteral("Ctrl+,")), &TrayIcon::openSettings);
    add(QStringLiteral("Check for Updates\u2026"), {}, &TrayIcon::checkForUpdates);
    menu_->addSeparator();
    menu_->addAction(loginMenuItem_);
    menu_->addSeparator();
    add(QStringLiteral("Quit Ridgelark"), QKeySequence(QStringLiteral("Ctrl+Q")), &TrayIcon::quit);
}

void TrayIcon::menuWillOpen()
{
    if (!autostart_)
        return;
    autostart_->refresh();
    loginMenuItem_->setChecked(autostart_->isEnabled());
}

void TrayIcon::openNotch()
{
    if (!controller_)
        return;
    controller_->openPinned();
}

void TrayIcon::openSettings()
{
    if (controller_)
        controller_->openSettings();
}

void TrayIcon::checkForUpdates()
{
    // The check runs on a later turn of the event loop; the settings page's update card shows its
    // outcome.
    if (controller_ && controller_->updateService())
        QMetaObject::invokeMethod(controller_->updateService(), &UpdateService::checkForUpdates, Qt::QueuedConnection);
}

void TrayIcon::toggleLogin()
{
    // The check mark is set again when the menu next opens, from what the system reports.
    if (autostart_)
        autostart_->setEnabled(!autostart_->isEnabled());
}

void TrayIcon::quit()
{
    QApplication::quit();
}
