#include "App/StatusBarController.h"

#include "Notch/NotchController.h"
#include "Notch/NotchViewModel.h"
#include "Platform/Log.h"
#include "Services/LoginItemService.h"
#include "Services/UpdateService.h"
#include "Theme/Symbols.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QPalette>
#include <QSystemTrayIcon>

StatusBarController::StatusBarController(NotchController* controller, LoginItemService* loginItem, QObject* parent)
    : QObject(parent), controller_(controller), loginItem_(loginItem)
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
    // A primary click on the item opens the same menu where the tray reports it as a click.
    connect(item_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger && menu_ && !menu_->isVisible())
            menu_->popup(QCursor::pos());
    });
    // The offscreen platform (tests, rendering) has no status area to show the item in.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        item_->show();
}

StatusBarController::~StatusBarController()
{
    if (item_)
        item_->setContextMenu(nullptr);
    delete menu_;
}

bool StatusBarController::trayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void StatusBarController::buildMenu()
{
    menu_ = new QMenu;
    menu_->setTitle(QStringLiteral("Ridgelark"));
    connect(menu_, &QMenu::aboutToShow, this, [this] { menuWillOpen(); });

    auto add = [this](const QString& title, const QKeySequence& keys, void (StatusBarController::*action)()) {
        QAction* a = menu_->addAction(title);
        if (!keys.isEmpty()) {
            a->setShortcut(keys);
            a->setShortcutVisibleInContextMenu(true);
        }
        connect(a, &QAction::triggered, this, [this, action] { (this->*action)(); });
        return a;
    };
    add(QStringLiteral("Open Ridgelark"), {}, &StatusBarController::openNotch);
    add(QStringLiteral("Settings\u2026"), QKeySequence(QStringLiteral("Ctrl+,")), &StatusBarController::openSettings);
    add(QStringLiteral("Check for Updates\u2026"), {}, &StatusBarController::checkForUpdates);
    menu_->addSeparator();
    menu_->addAction(loginMenuItem_);
    menu_->addSeparator();
    add(QStringLiteral("Quit Ridgelark"), QKeySequence(QStringLiteral("Ctrl+Q")), &StatusBarController::quit);
}

void StatusBarController::menuWillOpen()
{
    if (!loginItem_)
        return;
    loginItem_->refresh();
    loginMenuItem_->setChecked(loginItem_->isEnabled());
}

void StatusBarController::openNotch()
{
    if (!controller_)
        return;
    controller_->viewModel()->setPinned(true);
    controller_->setExpanded(true);
}

void StatusBarController::openSettings()
{
    if (controller_)
        controller_->openSettings();
}

void StatusBarController::checkForUpdates()
{
    // The check runs on a later turn of the event loop; the settings page's update card shows its
    // outcome.
    if (controller_ && controller_->updateService())
        QMetaObject::invokeMethod(controller_->updateService(), &UpdateService::checkForUpdates, Qt::QueuedConnection);
}

void StatusBarController::toggleLogin()
{
    // The check mark is set again when the menu next opens, from what the system reports.
    if (loginItem_)
        loginItem_->setEnabled(!loginItem_->isEnabled());
}

void StatusBarController::quit()
{
    QApplication::quit();
}
