#include "App/TrayIcon.h"

#include "Notch/NotchController.h"
#include "Notch/NotchViewModel.h"
#include "Platform/Core/Log.h"
#include "Platform/Freedesktop/AutostartBackend.h"
#include "Services/Core/AutostartService.h"
#include "Services/Core/UpdateService.h"
#include "support/FakePlatform.h"
#include "support/LocalHttpServer.h"
#include "support/PrivateBus.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>
#include <gtest/gtest.h>

namespace {

struct ControllerFixture {
    FakePlatform platform;
    std::unique_ptr<NotchController> controller;
    ControllerFixture()
    {
        platform.screens.list = {FakeScreens::plain()};
        controller = std::make_unique<NotchController>(platform.services());
    }
};

struct LoginFixture {
    QTemporaryDir dir;
    QString entry;
    std::unique_ptr<AutostartService> service;
    LoginFixture()
    {
        auto backend = std::make_unique<XdgAutostartEntry>(dir.path(), "/opt/ridgelark/ridgelark");
        entry = backend->entryPath();
        service = std::make_unique<AutostartService>(std::move(backend));
    }
};

// A status item on the bus as Qt's is: an Activate call reports a primary click to the item's
// owner, without the place the status area gives with it.
class StatusItemOnBus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
public:
    explicit StatusItemOnBus(QSystemTrayIcon* item) : item_(item) {}
public slots:
    void Activate(int, int) { emit item_->activated(QSystemTrayIcon::Trigger); }

private:
    QSystemTrayIcon* item_;
};

} // namespace

TEST(TrayIcon, MenuHasTheCommandsInOrderWithTheirKeys)
{
    LoginFixture login;
    TrayIcon bar(nullptr, login.service.get(), nullptr, false);
    EXPECT_FALSE(bar.trayIcon()->isVisible()); // no display: no status area to show it in
    EXPECT_TRUE(TrayIcon(nullptr, login.service.get(), nullptr, true).trayIcon()->isVisible());
    const QList<QAction*> actions = bar.menu()->actions();
    const struct {
        const char* title; // nullptr: a separator
        const char* keys;
    } expected[] = {
        {"Open Ridgelark", ""},
        {"Settings\u2026", "Ctrl+,"},
        {"Check for Updates\u2026", ""},
        {nullptr, ""},
        {"Launch at Login", ""},
        {nullptr, ""},
        {"Quit Ridgelark", "Ctrl+Q"},
    };
    ASSERT_EQ(actions.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        QAction* a = actions[static_cast<int>(i)];
        if (!expected[i].title) {
            EXPECT_TRUE(a->isSeparator()) << i;
            continue;
        }
        EXPECT_FALSE(a->isSeparator()) << i;
        EXPECT_EQ(a->text(), QString::fromUtf8(expected[i].title)) << i;
        EXPECT_EQ(a->shortcut(), QKeySequence(QString::fromUtf8(expected[i].keys))) << i;
        EXPECT_EQ(a->isCheckable(), a == bar.loginMenuItem()) << i;
    }
    EXPECT_EQ(bar.loginMenuItem(), actions[4]);
    EXPECT_EQ(bar.trayIcon()->toolTip(), "Ridgelark");
    EXPECT_FALSE(bar.trayIcon()->icon().isNull());
    EXPECT_EQ(bar.trayIcon()->contextMenu(), bar.menu());
}

TEST(TrayIcon, LaunchAtLoginWritesTheEntryAndTheCheckMarkFollowsIt)
{
    LoginFixture login;
    TrayIcon bar(nullptr, login.service.get(), nullptr, false);
    auto opened = [&] {
        emit bar.menu()->aboutToShow();
        return bar.loginMenuItem()->isChecked();
    };
    EXPECT_FALSE(opened());

    bar.loginMenuItem()->trigger();
    EXPECT_TRUE(QFile::exists(login.entry));
    EXPECT_TRUE(opened());

    // Removed from outside while the menu was closed: the next opening shows it.
    ASSERT_TRUE(QFile::remove(login.entry));
    EXPECT_FALSE(opened());

    // Switched on again, then off through the menu: the entry goes away.
    bar.loginMenuItem()->trigger();
    EXPECT_TRUE(opened());
    bar.loginMenuItem()->trigger();
    EXPECT_FALSE(QFile::exists(login.entry));
    EXPECT_FALSE(opened());

    // Hidden by the desktop's settings: the check mark goes off.
    bar.loginMenuItem()->trigger();
    QFile f(login.entry);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[Desktop Entry]\nType=Application\nExec=/opt/ridgelark/ridgelark\nHidden=true\n");
    f.close();
    EXPECT_FALSE(opened());
}

TEST(TrayIcon, OpenAndSettingsCommandsPinAndExpand)
{
    {
        ControllerFixture f;
        TrayIcon bar(f.controller.get(), f.controller->autostart(), nullptr, false);
        NotchViewModel* vm = f.controller->viewModel();
        bar.menu()->actions()[0]->trigger();
        EXPECT_TRUE(vm->isPinned());
        EXPECT_TRUE(vm->isExpanded());
        EXPECT_FALSE(vm->showSettings());
        // Already open: only pins.
        vm->setPinned(false);
        bar.openNotch();
        EXPECT_TRUE(vm->isPinned());
        EXPECT_TRUE(vm->isExpanded());
    }
    {
        ControllerFixture f;
        TrayIcon bar(f.controller.get(), f.controller->autostart(), nullptr, false);
        NotchViewModel* vm = f.controller->viewModel();
        ASSERT_FALSE(vm->isExpanded());
        bar.menu()->actions()[1]->trigger();
        EXPECT_TRUE(vm->isPinned());
        EXPECT_TRUE(vm->isExpanded());
        EXPECT_TRUE(vm->showSettings());
    }
}

TEST(TrayIcon, CheckForUpdatesAsksTheUpdateEndpoint)
{
    ControllerFixture f;
    LocalHttpServer server;
    server.useFor(UpdateService::kEndpointService, *f.platform.defaults);
    server.setAnswer("/api/update", {200, R"({"tag_name":"v999.0"})"});
    TrayIcon bar(f.controller.get(), f.controller->autostart(), nullptr, false);
    for (int round = 1; round <= 2; ++round) {
        bar.menu()->actions()[2]->trigger();
        ASSERT_TRUE(waitUntil([&] {
            return server.requestCount("/api/update") == round
                && f.controller->updateService()->state().phase == UpdateService::Phase::available;
        }));
    }
}

// A status area over D-Bus says where the click on the item was: the menu opens there, not where
// the program last saw the pointer (on Wayland, only ever over its own windows). A primary click
// reported without a place (an X11 tray's) opens it at the pointer.
TEST(TrayIcon, PrimaryClickOpensTheMenuWhereTheStatusAreaSaysTheClickWas)
{
    PrivateBus bus;
    if (bus.address.isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    LoginFixture login;
    FakePointer pointer;
    const QRect main = QGuiApplication::primaryScreen()->geometry();
    pointer.at = QPointF(120, main.height() - 90); // global coordinates grow upward
    TrayIcon bar(nullptr, login.service.get(), &pointer, false);
    QDBusConnection item = bus.connect("status-item");
    QDBusConnection area = bus.connect("status-area");
    StatusItemOnBus onBus(bar.trayIcon());
    ASSERT_TRUE(item.registerObject("/StatusNotifierItem", &onBus, QDBusConnection::ExportAllSlots));

    const QPoint clicked = main.topLeft() + QPoint(300, 40);
    area.asyncCall(QDBusMessage::createMethodCall(item.baseService(), "/StatusNotifierItem",
                                                  "org.kde.StatusNotifierItem", "Activate")
                   << clicked.x() << clicked.y());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.menu()->isVisible(); }, 5000));
    EXPECT_EQ(bar.menu()->pos(), clicked);
    bar.menu()->hide();

    emit bar.trayIcon()->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(bar.menu()->isVisible());
    EXPECT_EQ(bar.menu()->pos(), QPoint(main.left() + 120, main.top() + 90));
    bar.menu()->hide();
}

// The tray reports a primary click without a position: the menu opens where the pointer is.
TEST(TrayIcon, PrimaryClickOpensTheMenuAtThePointer)
{
    LoginFixture login;
    FakePointer pointer;
    const QRect main = QGuiApplication::primaryScreen()->geometry();
    pointer.at = QPointF(120, main.height() - 90); // global coordinates grow upward
    TrayIcon bar(nullptr, login.service.get(), &pointer, false);
    emit bar.trayIcon()->activated(QSystemTrayIcon::Trigger);
    ASSERT_TRUE(bar.menu()->isVisible());
    EXPECT_EQ(bar.menu()->pos(), QPoint(main.left() + 120, main.top() + 90));
    bar.menu()->hide();
}

#include "TrayIconTest.moc"
