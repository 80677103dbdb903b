#include "Notch/NotchController.h"
#include "Notch/NotchContainerView.h"
#include "Notch/NotchPanel.h"
#include "Platform/Core/Log.h"
#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Platform/Files/UserDefaults.h"
#include "Widgets/Grid/GridLayout.h"
#include "Services/Core/AppSettings.h"
#include "Services/System/SystemHistoryStore.h"
#include "Widgets/Grid/GridStore.h"
#include "Widgets/Kit/TickCoordinator.h"
#include "Services/Core/UpdateService.h"
#include "support/ControllerFixture.h"
#include "support/LocalHttpServer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QMenu>
#include <QDir>
#include <QMouseEvent>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace {

// Notes the name of each object it watches as it is raised.
class RaiseNotes : public QObject {
public:
    explicit RaiseNotes(QStringList& raised) : raised_(raised) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::ZOrderChange)
            raised_ << watched->objectName();
        return false;
    }

private:
    QStringList& raised_;
};

class ControllerTest : public ControllerFixture {
protected:
    void pointerOverPanel() { pointer.at = controller->panel()->frameGlobal().center(); }
    void pointerAway() { pointer.at = QPointF(10, 10); }
    bool expanded() const { return controller->viewModel()->isExpanded(); }
};

} // namespace

TEST_F(ControllerTest, PlacementAndExpansionTraces)
{
    LogCapture log;
    auto& c = make();
    EXPECT_TRUE(log.contains("Repositioned on \"Fake\": hasNotch=false collapsed=200x32 frame=(860,1048 200x32)"));
    c.setExpanded(true);
    EXPECT_TRUE(log.contains("EXPANDED frame=(692,722 536x358)"));
    EXPECT_TRUE(c.ticker()->isActive());
    EXPECT_TRUE(c.isHoverWatchRunning());
    c.setExpanded(true); // already expanded: nothing more
    c.setExpanded(false);
    EXPECT_TRUE(log.contains("COLLAPSED frame=(860,1048 200x32)"));
    EXPECT_FALSE(c.ticker()->isActive());
    EXPECT_FALSE(c.isHoverWatchRunning());
    EXPECT_EQ(log.messages().filter("EXPANDED").size(), 1);
}

TEST_F(ControllerTest, ContentBuiltOnExpansionTakesTheCurrentTimeNotTheLastCollapses)
{
    auto& c = make();
    // Tiles take their first state while the content is built, before it is shown: what they
    // read from the shared clock then is what the opening picture shows.
    std::optional<QDateTime> seenByContent;
    QObject::connect(c.viewModel(), &NotchViewModel::isExpandedChanged, c.ticker(), [&] {
        if (c.viewModel()->isExpanded())
            seenByContent = c.ticker()->now();
    });
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        platform.wallClock->advance(90);
        const QDateTime asked = platform.wallClock->now();
        seenByContent.reset();
        c.setExpanded(true);
        ASSERT_TRUE(seenByContent);
        EXPECT_EQ(*seenByContent, asked);
        c.setExpanded(false);
    }
}

// Whether there is a display is the screens' word: on one the panel grows in steps and its content
// moves; drawn off screen both happen at once.
TEST_F(ControllerTest, OnADisplayThePanelGrowsInStepsOffScreenAtOnce)
{
    for (const bool display : {false, true}) {
        SCOPED_TRACE(display);
        screens.display = display;
        auto& c = make();
        c.panel()->show();
        c.setExpanded(true);
        EXPECT_EQ(c.panel()->isAnimating(), display);
        controller.reset();
    }
}

TEST_F(ControllerTest, HoverDelayAndMargin)
{
    auto& c = make();
    c.appSettings()->setHoverDelay(0.5);
    // Leaving after 0.3 s never expands.
    pointerOverPanel();
    c.handleEnter();
    step(0.3);
    pointerAway();
    c.handleExit();
    step(1);
    EXPECT_FALSE(expanded());
    // Staying for the delay expands; up to 6 points outside still counts as over the panel.
    const std::pair<double, bool> outside[] = {{4, true}, {6, true}, {6.5, false}, {8, false}};
    for (const auto& [points, expands] : outside) {
        SCOPED_TRACE(points);
        c.setExpanded(false);
        c.handleEnter();
        pointer.at = QPointF(860 - points, 1060);
        step(0.5);
        EXPECT_EQ(expanded(), expands);
    }
    // A stored NaN waits the default 0.5 s like the timer does, rather than expanding at once.
    c.setExpanded(false);
    c.appSettings()->setHoverDelay(std::numeric_limits<double>::quiet_NaN());
    pointerOverPanel();
    c.handleEnter();
    EXPECT_FALSE(expanded());
    step(0.5);
    EXPECT_TRUE(expanded());
    c.setExpanded(false);
    // A delay of 0 expands at once.
    c.appSettings()->setHoverDelay(0);
    c.handleEnter();
    EXPECT_TRUE(expanded());
}

TEST_F(ControllerTest, CollapseAfterLeavingUnlessBackPinnedOrOverOurWindows)
{
    auto& c = make();
    c.setExpanded(true);
    pointerAway();
    c.handleExit();
    step(0.1);
    EXPECT_TRUE(expanded());
    pointerOverPanel();
    c.handleEnter(); // back within 0.12 s
    step(0.5);
    EXPECT_TRUE(expanded());

    // Over one of our menus: stays open; over another program's window (not ours): collapses.
    windows.list = {{"QMenu", QRectF(1300, 500, 200, 300), true, false, nullptr},
                    {"QComboBoxPrivateContainer", QRectF(1300, 100, 100, 100), true, true, nullptr},
                    {"QDialog", QRectF(100, 100, 300, 300), true, false, nullptr}};
    pointer.at = QPointF(1400, 600);
    c.evaluateHover();
    step(0.5);
    EXPECT_TRUE(expanded());
    pointer.at = QPointF(1350, 150); // the drop-down list of a picker
    c.evaluateHover();
    step(0.5);
    EXPECT_TRUE(expanded());
    pointer.at = QPointF(200, 200);
    c.evaluateHover();
    step(0.12);
    EXPECT_FALSE(expanded());

    // Pinned: never collapses on leaving; the close request unpins and collapses.
    c.tapTogglePin();
    EXPECT_TRUE(expanded());
    pointerAway();
    c.handleExit();
    step(1);
    EXPECT_TRUE(expanded());
    c.requestClose();
    EXPECT_FALSE(expanded());
    EXPECT_FALSE(c.viewModel()->isPinned());
}

TEST_F(ControllerTest, PointerThatLeftOurWindowsCollapsesWhereverItsLastPositionWas)
{
    // Under XWayland the position stays at the last point over an X window (here the panel)
    // after the pointer moved on to a Wayland window.
    auto& c = make();
    for (int round = 0; round < 2; ++round) {
        pointerOverPanel();
        pointer.away = false;
        c.handleEnter();
        step(0.5);
        ASSERT_TRUE(expanded()) << round;
        pointer.away = true;
        c.handleExit();
        step(0.12);
        EXPECT_FALSE(expanded()) << round;
        // The collapsed panel under the stale position is entered again: no hover, no opening.
        c.handleEnter();
        step(0.5);
        EXPECT_FALSE(expanded()) << round;
    }
    // The poll alone collapses an expansion made while the pointer was away.
    c.setExpanded(true);
    step(0.35); // the poll notices
    step(0.12);
    EXPECT_FALSE(expanded());
}

TEST_F(ControllerTest, WhileClosedAPointerOverTheNotchIsAnEntryWhateverCameBefore)
{
    auto& c = make();
    c.appSettings()->setHoverDelay(0.5);
    const auto move = [&c] {
        QMouseEvent e(QEvent::MouseMove, QPointF(100, 16), QPointF(960, 16), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(c.panel(), &e);
        flush();
    };
    // The compositor takes the pointer off the notch and gives it back at one place: the panel
    // sees a Leave and no Enter, with the pointer still on it.
    pointerOverPanel();
    c.handleEnter();
    step(0.2);
    c.handleExit();
    step(0.3);
    EXPECT_TRUE(expanded());
    c.setExpanded(false);
    // A Leave that counted took the Enter's opening away; the next move over the notch opens it.
    c.handleEnter();
    pointer.away = true;
    c.handleExit();
    move();
    step(1);
    EXPECT_FALSE(expanded()); // the server re-reports its stale place
    pointer.away = false;
    move();
    step(0.5);
    EXPECT_TRUE(expanded());
    // Moves beside the closed notch open nothing, nor do moves over it after a tap closed it
    // under the pointer, which never left.
    c.setExpanded(false);
    pointerAway();
    move();
    step(1);
    EXPECT_FALSE(expanded());
    pointerOverPanel();
    c.handleEnter();
    step(0.5);
    c.tapTogglePin();
    c.tapTogglePin();
    ASSERT_FALSE(expanded());
    move();
    step(1);
    EXPECT_FALSE(expanded());
}

TEST_F(ControllerTest, APointerGoneForAPlaceTheProgramCannotFollowTakesTheKeyboardAlongAtOnce)
{
    auto& c = make();
    QLineEdit field;
    struct Case {
        const char* what;
        bool away;      // gone for a place the program cannot follow it to
        bool heldUntil; // the field holds the keyboard until the collapse
    };
    const Case cases[] = {
        {"onto a Wayland window", true, false},
        {"off the panel, where the program sees it", false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        pointerOverPanel();
        pointer.away = false;
        c.setExpanded(true);
        platform.keyboard.focus->request(&field);
        ASSERT_TRUE(platform.keyboard.focus->isHeld());
        pointerAway();
        pointer.away = k.away;
        c.evaluateHover();
        EXPECT_TRUE(expanded());
        EXPECT_EQ(platform.keyboard.focus->isHeld(), k.heldUntil);
        step(0.12);
        EXPECT_FALSE(expanded());
        EXPECT_FALSE(platform.keyboard.focus->isHeld()); // the collapse ends every hold
    }
}

TEST_F(ControllerTest, OnWaylandThePlatformsEnterAndLeaveDecideNotThePlaceThePanelAskedFor)
{
    // The compositor puts the window elsewhere: the position Qt reports lies outside the frame
    // the panel asked for, though the pointer rests on the panel.
    auto& c = make();
    pointer.at = QPointF(30, 30);
    for (int round = 0; round < 2; ++round) {
        pointer.over = true;
        c.handleEnter();
        step(0.5);
        ASSERT_TRUE(expanded()) << round;
        c.evaluateHover();
        step(2);
        EXPECT_TRUE(expanded()) << round; // resting on it
        pointer.over = false;
        c.handleExit();
        step(0.12);
        EXPECT_FALSE(expanded()) << round;
    }
}

// A compositor that places the window keeps its top-left corner where it put it whenever the
// window changes size. The notch keeps its place on screen only if its place in the window does
// not change: the window keeps the open panel's width, and the notch sits in its middle, closed at
// first, open, and closed again.
TEST_F(ControllerTest, WhereTheCompositorPlacesTheWindowTheNotchKeepsItsPlaceInIt)
{
    for (const bool placing : {true, false}) {
        SCOPED_TRACE(placing);
        screens.placing = placing;
        auto& c = make();
        const NotchPanel& panel = *c.panel();
        const QRect first = panel.geometry();
        const QRect notch = panel.shownRect();
        EXPECT_EQ(first.width(), placing ? 200 : 536);
        EXPECT_EQ(notch, QRect((first.width() - 200) / 2, 0, 200, 32));
        c.setExpanded(true);
        EXPECT_EQ(panel.shownRect(), QRect(0, 0, 536, 358));
        if (!placing) {
            EXPECT_EQ(panel.geometry().left(), first.left()); // grows downwards only
        }
        c.setExpanded(false);
        // Closed again, the window is kept at its open size for a while.
        EXPECT_EQ(panel.geometry().width(), 536);
        if (!placing) {
            EXPECT_EQ(panel.shownRect(), notch);
        }
        controller.reset();
    }
}

TEST_F(ControllerTest, DragHoldsTheCollapseUntilNoButtonIsDown)
{
    auto& c = make();
    c.setExpanded(true);
    c.viewModel()->setDragging(true);
    pointer.pressed = true;
    pointerAway();
    c.evaluateHover();
    step(1);
    EXPECT_TRUE(expanded());
    EXPECT_TRUE(c.viewModel()->isDragging());
    pointer.pressed = false;
    c.evaluateHover();
    EXPECT_FALSE(c.viewModel()->isDragging());
    EXPECT_TRUE(c.hasPendingCollapse());
    step(0.12);
    EXPECT_FALSE(expanded());
}

// A dialog of the panel (the launcher's chooser) stands over it and reaches below it: wherever the
// pointer goes while it shows, by the poll or by a Leave, on X11 or onto a window the program
// cannot follow, the panel stays open and the keyboard stays where it is. A dialog of another
// window holds nothing. Once the dialog is gone the panel closes as after a menu, and gives the
// keyboard back.
TEST_F(ControllerTest, ADialogOfThePanelHoldsItOpenWithTheKeyboardUntilItCloses)
{
    auto& c = make();
    QWidget other;
    QLineEdit field;
    struct Case {
        const char* what;
        const QWidget* owner; // the window the dialog belongs to
        bool away;            // the pointer went where the program cannot follow it
        bool holds;
    };
    const Case cases[] = {
        {"a dialog of the panel, the pointer on it below the panel", c.panel(), false, true},
        {"a dialog of the panel, the pointer on a Wayland window", c.panel(), true, true},
        {"a dialog of another window", &other, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        pointerOverPanel();
        pointer.away = false;
        c.handleEnter();
        step(0.5);
        ASSERT_TRUE(expanded());
        windows.list = {{"QFileDialog", QRectF(700, 500, 520, 420), true, false, nullptr, k.owner}};
        platform.keyboard.focus->request(&field);
        pointer.at = QPointF(960, 520);
        pointer.away = k.away;
        c.handleExit();
        step(1);
        c.evaluateHover();
        step(1);
        EXPECT_EQ(expanded(), k.holds);
        EXPECT_EQ(platform.keyboard.focus->isHeld(), k.holds);
        windows.list[0].visible = false; // closed
        step(0.35); // the poll notices
        step(0.12);
        EXPECT_FALSE(expanded());
        EXPECT_FALSE(platform.keyboard.focus->isHeld());
        windows.list.clear();
    }
}

TEST_F(ControllerTest, MouseUpAnywhereEndsADrag)
{
    auto& c = make();
    c.setExpanded(true);
    c.viewModel()->setDragging(true);
    pointer.pressed = true;
    pointerOverPanel();
    QMouseEvent up(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c.panel(), &up);
    flush();
    EXPECT_FALSE(c.viewModel()->isDragging());
    EXPECT_TRUE(expanded());
}

TEST_F(ControllerTest, PollCollapsesWithoutAnyPointerEventAndRestsWhilePinned)
{
    auto& c = make();
    c.setExpanded(true);
    pointerAway();
    step(0.35); // the poll notices
    step(0.12);
    EXPECT_FALSE(expanded());

    c.tapTogglePin();
    EXPECT_TRUE(expanded());
    EXPECT_FALSE(c.isHoverWatchRunning());
    step(2);
    EXPECT_TRUE(expanded());
    c.viewModel()->setPinned(false); // unpinned while open: the poll resumes and collapses
    EXPECT_TRUE(c.isHoverWatchRunning());
    step(0.35);
    step(0.12);
    EXPECT_FALSE(expanded());
    EXPECT_FALSE(c.isHoverWatchRunning());
}

TEST_F(ControllerTest, PagesAreClampedAndTraced)
{
    LogCapture log;
    auto& c = make();
    c.grid()->addPage();
    c.grid()->addPage();
    flush();
    c.setPage(-2);
    EXPECT_EQ(c.viewModel()->currentPage(), 0);
    EXPECT_TRUE(log.messages().filter("Page ->").isEmpty());
    c.setPage(7);
    EXPECT_EQ(c.viewModel()->currentPage(), 2);
    EXPECT_TRUE(log.contains("Page -> 2/2"));
    // Swipes are ignored while a tile's options or the gallery are open.
    c.viewModel()->setOptionsOpen(true);
    emit c.container()->swipedRight();
    emit c.container()->swipedDown();
    EXPECT_EQ(c.viewModel()->currentPage(), 2);
    EXPECT_FALSE(expanded());
    c.viewModel()->setOptionsOpen(false);
    emit c.container()->swipedRight();
    EXPECT_EQ(c.viewModel()->currentPage(), 1);
    emit c.container()->swipedDown();
    EXPECT_TRUE(expanded());
    EXPECT_TRUE(c.viewModel()->isPinned());
    emit c.container()->swipedUp();
    EXPECT_FALSE(expanded());
    EXPECT_FALSE(c.viewModel()->isPinned());
}

TEST_F(ControllerTest, NoScreenOnlySetsTheFlag)
{
    screens.list.clear();
    LogCapture log;
    auto& c = make();
    EXPECT_TRUE(log.contains("No screen available — skipping placement"));
    const QRectF before = c.panel()->frameGlobal();
    log.clear();
    c.setExpanded(true);
    EXPECT_TRUE(expanded());
    EXPECT_FALSE(c.isHoverWatchRunning());
    EXPECT_EQ(c.panel()->frameGlobal(), before);
    EXPECT_TRUE(log.messages().isEmpty());
}

TEST_F(ControllerTest, AScreenChangeMovesThePanelOnALaterTurn)
{
    auto& c = make();
    const QRectF before = c.panel()->frameGlobal();
    screens.list = {FakeScreens::plain(2560, 1440, 25)};
    screens.announceChange();
    EXPECT_EQ(c.panel()->frameGlobal(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(c.panel()->frameGlobal(), c.frame(false, screens.list.front()));
}

// A screen that gets shorter while the closed panel keeps its open window: the window goes, so
// that what the panel shows stays on the screen; a screen of the same size keeps it.
TEST_F(ControllerTest, AShorterScreenDropsTheWindowTheClosedPanelKeeps)
{
    const struct {
        const char* what;
        double height;
        bool kept;
    } cases[] = {{"same screen", 1080, true}, {"a little shorter screen", 900, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        screens.list = {FakeScreens::plain(1920, 1080, 25)};
        auto& controller = make();
        controller.setExpanded(true);
        controller.setExpanded(false);
        const NotchPanel& panel = *controller.panel();
        ASSERT_EQ(panel.geometry().size(), QSize(536, 358)) << "the closed panel keeps its open window";
        screens.list = {FakeScreens::plain(1920, c.height, 25)};
        screens.announceChange();
        QCoreApplication::processEvents();
        const QRectF window = ScreenCoordinates::fromQt(QRectF(panel.geometry()));
        EXPECT_TRUE(screens.list.front().frame.contains(window)) << rectString(window).toStdString();
        EXPECT_EQ(panel.geometry().size(), c.kept ? QSize(536, 358) : QSize(200, 32));
        EXPECT_EQ(panel.frameGlobal(), controller.frame(false, screens.list.front()));
        this->controller.reset();
    }
}

// The panel raises itself when it opens (and when covered), and its dialogs (the launcher's
// chooser) go above it again, as not every window manager keeps them there. An open menu of the
// program (the closed notch's own, opened by a secondary click while the pointer rests on the
// notch) stays above the panel: the panel that opens under it does not raise itself over it.
TEST_F(ControllerTest, ThePanelRaisesItselfAndItsDialogsButNotOverAnOpenMenuOfOurs)
{
    screens.display = true;
    auto& c = make();
    QStringList raised;
    RaiseNotes notes(raised);
    c.panel()->setObjectName("panel");
    c.panel()->installEventFilter(&notes);
    c.show();
    ASSERT_EQ(raised.value(0), "panel") << "the shown panel raises itself";
    QDialog dialog(c.panel());
    dialog.setObjectName("dialog");
    dialog.installEventFilter(&notes);
    dialog.show();
    for (const bool menuOpen : {true, false}) {
        SCOPED_TRACE(menuOpen);
        QMenu menu;
        menu.addAction(QStringLiteral("Settings"));
        if (menuOpen) {
            menu.popup(QPoint(900, 20));
            ASSERT_EQ(QApplication::activePopupWidget(), &menu);
        }
        raised.clear();
        c.setExpanded(true);
        c.panel()->raiseAboveOthers(); // as when another window comes to lie over it
        EXPECT_EQ(raised, menuOpen ? QStringList() : QStringList({"panel", "dialog", "panel", "dialog"}));
        menu.close();
        c.setExpanded(false);
    }
}

TEST_F(ControllerTest, FramesAndHeights)
{
    screens.list = {FakeScreens::notched(185, 38)};
    auto& c = make();
    const ScreenDescriptor& s = screens.list.front();
    EXPECT_EQ(c.frame(false, s), QRectF(756 - 92.5, 982 - 38, 185, 38));
    EXPECT_EQ(c.frame(true, s).width(), 536);

    ScreenDescriptor wide = FakeScreens::notched(600, 38, 2000, 1200);
    screens.list = {wide};
    c.reposition();
    EXPECT_EQ(c.frame(true, wide).width(), 600);

    struct Case { double visible; bool settings; bool onboarded; double height; };
    const Case cases[] = {{1000, false, true, 3 * 74 + 2 * 12 + 32 + 80}, {900, true, true, 540},
                          {500, true, true, 425},   {500, true, false, 425},
                          {1000, false, false, 300}, {150, false, true, 135}};
    for (const Case& k : cases) {
        ScreenDescriptor plain = FakeScreens::plain(1920, k.visible + 25, 25);
        screens.list = {plain};
        c.reposition();
        c.viewModel()->setShowSettings(k.settings);
        c.viewModel()->setOnboardingCompleted(k.onboarded);
        EXPECT_DOUBLE_EQ(c.expandedHeight(plain), k.height) << k.visible << " " << k.settings << " " << k.onboarded;
    }
}

TEST_F(ControllerTest, TallGridIsCappedAt600)
{
    // A tile in the last row makes the page show all 8 rows: 788 points of content.
    GridLayout layout;
    layout.pageCount = 1;
    layout.instances = {WidgetInstance{QUuid::createUuid(), "clock", WidgetSize::small, 0, 0, 0, 7, std::nullopt}};
    QFile f(data_.filePath("grid.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(layout.toJson());
    f.close();
    screens.list = {FakeScreens::plain(3000, 2000, 25)};
    auto& c = make();
    EXPECT_EQ(c.grid()->displayRows(0), 8);
    EXPECT_DOUBLE_EQ(c.expandedHeight(screens.list.front()), 600);
    const ScreenDescriptor small = FakeScreens::plain(1280, 625, 25);
    EXPECT_DOUBLE_EQ(c.expandedHeight(small), 540);
}

TEST_F(ControllerTest, HeadsUpDisplayLastsOneAndAHalfSecondsAfterTheLastChange)
{
    auto& c = make();
    c.triggerHUD(HUDType::volume(0.3));
    flush();
    EXPECT_EQ(c.panel()->frameGlobal().height(), 68);
    step(1);
    c.triggerHUD(HUDType::volume(0.6));
    flush();
    step(1.4);
    EXPECT_EQ(c.viewModel()->hudType(), HUDType::volume(0.6));
    step(0.1);
    EXPECT_FALSE(c.viewModel()->hudType().has_value());
    EXPECT_EQ(c.panel()->frameGlobal().height(), 32);
    // While expanded nothing is shown and nothing resizes.
    c.setExpanded(true);
    const QRectF f = c.panel()->frameGlobal();
    c.triggerHUD(HUDType::brightness(0.5));
    flush();
    EXPECT_FALSE(c.viewModel()->hudType().has_value());
    EXPECT_EQ(c.panel()->frameGlobal(), f);
}

TEST_F(ControllerTest, RefreshRateRetimesTheTickerWithoutStartingIt)
{
    defaults.setString("ridgelark.refreshRate", "saver");
    auto& c = make();
    EXPECT_DOUBLE_EQ(c.ticker()->interval(), 5.0);
    c.appSettings()->setRefreshRate(RefreshRate::live);
    flush();
    EXPECT_DOUBLE_EQ(c.ticker()->interval(), 0.5);
    EXPECT_FALSE(c.ticker()->isActive());
}

TEST_F(ControllerTest, LayoutChangeClampsThePageAndResizes)
{
    auto& c = make();
    c.grid()->addPage();
    flush();
    c.setPage(1);
    c.setExpanded(true);
    EXPECT_EQ(c.panel()->frameGlobal().height(), 3 * 74 + 2 * 12 + 32 + 80);
    c.viewModel()->setCurrentPage(5);
    flush();
    // Only a layout change clamps; the frame follows the (clamped) page.
    c.grid()->addPage();
    flush();
    EXPECT_EQ(c.viewModel()->currentPage(), 2);
}

TEST(RectString, TruncatesTowardZero)
{
    EXPECT_EQ(rectString(QRectF(100.7, -3.2, 536.9, 300.1)), "(100,-3 536x300)");
    EXPECT_EQ(rectString(QRectF(-0.5, 0, 0, 0)), "(0,0 0x0)");
}

TEST_F(ControllerTest, HistorySamplesWhileExpandedOrWhileAUsageGraphIsPlaced)
{
    auto& c = make();
    SystemHistoryStore* history = c.systemHistory();
    EXPECT_FALSE(history->isSampling());
    c.setExpanded(true);
    EXPECT_TRUE(history->isSampling());
    c.setExpanded(false);
    EXPECT_FALSE(history->isSampling());

    // A graph on another page keeps sampling through collapse; removing it stops it.
    c.grid()->addPage();
    c.grid()->add(QStringLiteral("usagegraph"), 1);
    EXPECT_TRUE(history->isSampling());
    c.setExpanded(true);
    c.setExpanded(false);
    EXPECT_TRUE(history->isSampling());
    const auto graphs = c.grid()->instances(1);
    ASSERT_EQ(graphs.size(), 1u);
    c.grid()->remove(graphs.front().id);
    EXPECT_FALSE(history->isSampling());
}

TEST_F(ControllerTest, AGraphInTheSavedLayoutSamplesFromStart)
{
    {
        GridStore saved(data_.filePath("grid.json"));
        saved.add(QStringLiteral("usagegraph"), 0);
    }
    auto& c = make();
    EXPECT_TRUE(c.systemHistory()->isSampling());
    EXPECT_FALSE(c.viewModel()->isExpanded());
}

TEST_F(ControllerTest, WindowManagerKeepingItsBarOnTopMovesThePanelBelowTheBar)
{
    LogCapture log;
    auto& c = make();
    c.show();
    QCoreApplication::processEvents();
    // Where the desktop leaves the panel at the top, nothing changes.
    EXPECT_EQ(c.panel()->displacement(), QPoint());
    // The window manager keeps the panel 25 pixels down, below its bar.
    c.panel()->move(c.panel()->pos() + QPoint(0, 25));
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        flush();
    }
    // The pointer over where the window really is counts as over the panel before re-framing.
    EXPECT_TRUE(log.contains("Repositioned on \"Fake\": hasNotch=false collapsed=200x32 frame=(860,1023 200x32)"))
        << log.messages().join('\n').toStdString();
    c.setExpanded(true);
    EXPECT_TRUE(log.contains("EXPANDED frame=(692,697 536x358)"));
    pointer.at = QPointF(960, 1030);
    EXPECT_TRUE(c.isCursorOverOurUI(0));
    pointer.at = QPointF(960, 1060);
    EXPECT_FALSE(c.isCursorOverOurUI(0));
}

TEST_F(ControllerTest, ShowingThePanelStartsTheDueUpdateCheckLater)
{
    LocalHttpServer server;
    server.useFor(UpdateService::kEndpointService, defaults);
    server.setAnswer("/api/update", {404, {}});
    auto& c = make();
    c.show();
    EXPECT_EQ(c.updateService()->state().phase, UpdateService::Phase::idle); // deferred, not during show()
    ASSERT_TRUE(waitUntil([&] { return c.updateService()->state().phase == UpdateService::Phase::upToDate; }));
    EXPECT_EQ(server.requestCount("/api/update"), 1);
}

TEST_F(ControllerTest, VolumeAndBrightnessChangesShowTheHeadsUpDisplayOnlyWhileCollapsed)
{
    platform.backlight->hasDevice = true;
    platform.backlight->value = 0.7;
    auto& c = make();
    // The values found at start (the backlight at once, the volume when the server answers)
    // show nothing.
    platform.volume->report(0.4f, true);
    flush();
    EXPECT_FALSE(c.viewModel()->hudType().has_value());

    platform.volume->report(0.5f);
    flush(); // the reading's hop to the main thread
    flush(); // the panel's resize
    EXPECT_EQ(c.viewModel()->hudType(), HUDType::volume(0.5));
    EXPECT_EQ(c.panel()->frameGlobal().height(), 68);
    platform.backlight->change(0.2);
    flush();
    EXPECT_EQ(c.viewModel()->hudType(), HUDType::brightness(0.2));
    step(1.5);
    EXPECT_FALSE(c.viewModel()->hudType().has_value());
    EXPECT_EQ(c.panel()->frameGlobal().height(), 32);

    // A second change raises it again; a server that comes back raises nothing.
    platform.volume->report(0.75f);
    flush();
    EXPECT_EQ(c.viewModel()->hudType(), HUDType::volume(0.75));
    step(1.5);
    platform.volume->report(0.75f, true);
    flush();
    EXPECT_FALSE(c.viewModel()->hudType().has_value());

    c.setExpanded(true);
    platform.volume->report(0.8f);
    platform.backlight->change(0.9);
    flush();
    EXPECT_FALSE(c.viewModel()->hudType().has_value());
}
