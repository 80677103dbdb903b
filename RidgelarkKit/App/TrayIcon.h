#pragma once
// The program's item in the desktop's status area (the system tray) and its menu: open the panel,
// open the settings page, check for updates, launch at login, quit. It is the only place from
// which the user can quit. Where the desktop has no tray, the root view pops the same menu()
// on a secondary click on the collapsed notch.
#include <QObject>
#include <QPointer>

class AutostartService;
class NotchController;
class PointerSource;
class QAction;
class QMenu;
class QSystemTrayIcon;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    // A primary click opens the menu where the status area says the click was; where it says
    // nothing (an X11 tray), `pointer` places it. It must outlive the item. Without a display (`hasDisplay` false) the item is not shown.
    TrayIcon(NotchController* controller, AutostartService* autostart, PointerSource* pointer, bool hasDisplay,
             QObject* parent = nullptr);
    ~TrayIcon() override;

    // The one menu, built once; the same object serves the tray item and the notch's fallback.
    QMenu* menu() const { return menu_; }
    QSystemTrayIcon* trayIcon() const { return item_; }
    QAction* loginMenuItem() const { return loginMenuItem_; }

    // Whether the desktop shows tray items now.
    static bool trayAvailable();

    // Runs every time the menu is about to open: reads the launch-at-login status again and sets
    // the check mark from it, so a change made outside the program shows.
    void menuWillOpen();

    // The menu's commands.
    void openNotch();
    void openSettings();
    void checkForUpdates();
    void toggleLogin();
    void quit();

private:
    void buildMenu();

    QSystemTrayIcon* item_ = nullptr;
    QPointer<NotchController> controller_;
    QPointer<AutostartService> autostart_;
    PointerSource* pointer_ = nullptr;
    QMenu* menu_ = nullptr; // owned here: a QMenu cannot have a QObject parent that is not a widget
    QAction* loginMenuItem_ = nullptr;
};
