#include "Platform/WindowSystem/Pointer.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

void send(QObject* to, QEvent::Type type, QPointF at = QPointF(5, 5))
{
    switch (type) {
    case QEvent::Enter: {
        QEnterEvent e(at, at, at);
        QCoreApplication::sendEvent(to, &e);
        break;
    }
    case QEvent::Resize: {
        QResizeEvent e(QSize(536, 358), QSize(200, 32));
        QCoreApplication::sendEvent(to, &e);
        break;
    }
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress: {
        QMouseEvent e(type, at, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(to, &e);
        break;
    }
    case QEvent::KeyPress: {
        QKeyEvent e(type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QCoreApplication::sendEvent(to, &e);
        break;
    }
    default: {
        QEvent e(type);
        QCoreApplication::sendEvent(to, &e);
    }
    }
}

// An Enter at the first place, then a move to each further one, a frame (16 ms) apart from 0 ms.
void enterAndMove(QWindow& window, qint64& now, const std::vector<QPointF>& places)
{
    for (size_t i = 0; i < places.size(); ++i) {
        now = qint64(i) * 16;
        send(&window, i == 0 ? QEvent::Enter : QEvent::MouseMove, places[i]);
    }
}

} // namespace

TEST(PointerPresence, ALeaveOfOurWindowHoldsUntilTheNextEnterOrMotionOverOne)
{
    QWindow panel, menu;
    QWidget child; // a widget's own Leave is a move inside the window, to a neighbour
    // No time passes; the server keeps the pointer where it was last seen over our windows.
    PointerPresence presence(nullptr, [] { return qint64(0); }, true, [] { return QPointF(5, 5); });
    for (QObject* o : {static_cast<QObject*>(&panel), static_cast<QObject*>(&menu), static_cast<QObject*>(&child)})
        o->installEventFilter(&presence);
    EXPECT_FALSE(presence.away());

    struct Step {
        QObject* to;
        QEvent::Type type;
        bool away;
    };
    const Step steps[] = {
        {&panel, QEvent::Leave, true},
        {&child, QEvent::Enter, true},     // widgets inside the window say nothing about it
        {&child, QEvent::MouseMove, true},
        {&panel, QEvent::Enter, false},
        {&panel, QEvent::Leave, true},
        {&menu, QEvent::Enter, false},     // from the panel onto one of our menus
        {&menu, QEvent::Leave, true},
        {&panel, QEvent::MouseMove, false}, // back without an Enter
        {&child, QEvent::Leave, false},
        // Left just before the window's new size arrives: the window grew under the pointer. A
        // resize of another window than the one left says nothing.
        {&panel, QEvent::Enter, false},
        {&panel, QEvent::Leave, true},
        {&panel, QEvent::Resize, false},
        {&menu, QEvent::Leave, true},
        {&panel, QEvent::Resize, true},
    };
    for (const Step& s : steps) {
        send(s.to, s.type);
        EXPECT_EQ(presence.away(), s.away) << "after event " << int(s.type);
    }
}

TEST(PointerPresence, NothingDoneOverOurWindowsForAWhileMeansThePointerLeftWithoutALeave)
{
    // XWayland sends no Leave once the pointer moved inside the window before it went on to a
    // Wayland window, and keeps reporting its last place.
    qint64 now = 0;
    QPointF server; // where the server has the pointer: the last place it showed us
    QWindow panel;
    PointerPresence presence(nullptr, [&now] { return now; }, true, [&server] { return server; });
    panel.installEventFilter(&presence);
    struct Step {
        qint64 at; // ms
        QEvent::Type type; // QEvent::None: only time passes
        QPointF where;
        bool away;
    };
    const qint64 still = PointerPresence::kStillMs;
    const Step steps[] = {
        {0, QEvent::None, {}, false}, // nothing seen yet
        {10, QEvent::Enter, {960, 16}, false},
        {100, QEvent::MouseMove, {1000, 200}, false},
        {100 + still - 1, QEvent::None, {}, false},
        {100 + still, QEvent::None, {}, true}, // moved on to a Wayland window
        // The panel shrinks under the stale place: the server enters and moves there again.
        {100 + still + 50, QEvent::Enter, {1000, 200}, true},
        {100 + still + 60, QEvent::MouseMove, {1000, 200}, true},
        // Back over the panel at a new place.
        {20000, QEvent::MouseMove, {990, 20}, false},
        // Typing and presses are the user's too, wherever the pointer rests.
        {20000 + still - 10, QEvent::KeyPress, {}, false},
        {20000 + 2 * still - 20, QEvent::None, {}, false},
        {20000 + 2 * still - 10, QEvent::None, {}, true},
        {40000, QEvent::MouseButtonPress, {990, 20}, false},
        {40000 + still, QEvent::None, {}, true},
        // A Leave stays what it was: away at once; the next Enter is a return, at any place.
        {50000, QEvent::MouseMove, {1010, 30}, false},
        {50001, QEvent::Leave, {}, true},
        {60000, QEvent::Enter, {1010, 30}, false},
        {60000 + still - 1, QEvent::None, {}, false},
    };
    for (const Step& s : steps) {
        now = s.at;
        if (s.type == QEvent::Enter || s.type == QEvent::MouseMove || s.type == QEvent::MouseButtonPress)
            server = s.where;
        if (s.type != QEvent::None)
            send(&panel, s.type, s.where);
        EXPECT_EQ(presence.away(), s.away) << "at " << s.at << " ms";
    }
}

TEST(PointerPresence, ALeaveCountsOnlyWhileTheServerKeepsThePointerWhereItLostIt)
{
    // Under XWayland the server follows the pointer over every X window, including the parts of
    // ours outside the window's shape; it loses it, and keeps the last place, only over a Wayland
    // window or the desktop.
    qint64 now = 0;
    QPointF server;
    bool within = false; // whether the server has the pointer in the window, as its crossings tell
    QWindow panel;
    PointerPresence presence(nullptr, [&now] { return now; }, true, [&server] { return server; },
                             [&within](const QObject*) { return within; });
    panel.installEventFilter(&presence);
    struct Step {
        qint64 at;         // ms
        QEvent::Type type; // QEvent::None: only the server's place changes, unreported
        QPointF server;    // where the server has the pointer from then on
        bool away;
        bool within = false;
    };
    const qint64 still = PointerPresence::kStillMs;
    const Step steps[] = {
        // A Leave before the pointer was ever seen over our windows: away.
        {0, QEvent::Leave, {960, 16}, true},
        {10, QEvent::Enter, {960, 16}, false},
        // Straight from the notch onto the opening panel, beyond the shape it has so far: the server
        // reports a Leave and has the pointer at its new place.
        {100, QEvent::Leave, {750, 56}, false},
        {2000, QEvent::Enter, {750, 56}, false}, // the shape reached it
        // Straight onto a Wayland window: the server keeps the last place.
        {2100, QEvent::Leave, {750, 56}, true},
        // Over an X window again (another program's, or ours grown under the pointer): the server's
        // place is live once more.
        {2200, QEvent::None, {700, 300}, false},
        {2300, QEvent::None, {750, 56}, true},
        // Off to another X window: the server follows it there, and that move is the user's.
        {3000, QEvent::MouseMove, {760, 60}, false},
        {3100, QEvent::Leave, {100, 500}, false},
        {3100 + still - 1, QEvent::None, {100, 500}, false},
        {3100 + still, QEvent::None, {100, 500}, true},
        // Onto the notch; the compositor takes the pointer off the window and gives it back at one
        // place: Qt passes on only the Leave, and the server has the pointer inside again.
        {10000, QEvent::Enter, {960, 16}, false, true},
        {10010, QEvent::Leave, {960, 16}, false, true},
        {10020, QEvent::None, {960, 16}, false, true},
        // A Leave after which the server has it nowhere of ours is one.
        {10030, QEvent::None, {960, 16}, true, false},
    };
    for (const Step& s : steps) {
        now = s.at;
        server = s.server;
        within = s.within;
        if (s.type != QEvent::None)
            send(&panel, s.type, s.server);
        EXPECT_EQ(presence.away(), s.away) << "at " << s.at << " ms";
    }
}

TEST(PointerPresence, WhereThePointerWasLastSeenTellsWhetherItWentOn)
{
    // XWayland reports nothing once the pointer moved inside the window before it went on: the
    // last place it showed, and the step that led there, tell. The open panel hangs from the top
    // of the screen (800 x 600 on the test platform), where the pointer cannot leave it.
    const QRect open(100, 0, 536, 358);
    const qint64 gone = PointerPresence::kGoneMs;
    const qint64 still = PointerPresence::kStillMs;
    struct Case {
        const char* what;
        QRegion shape; // in the window; empty: all of it
        std::vector<QPointF> seen; // the Enter's place, then each move's
        qint64 quiet; // ms after the last move
        bool away;
    };
    const Case cases[] = {
        {"glided out through the bottom edge", {}, {{368, 300}, {368, 315}, {368, 330}, {368, 345}}, gone, true},
        {"glided out, not yet for long", {}, {{368, 300}, {368, 315}, {368, 330}, {368, 345}}, gone - 1, false},
        {"flicked out, last seen 30 px inside", {}, {{368, 150}, {368, 240}, {368, 327}}, gone, true},
        {"flicked out sideways", {}, {{450, 200}, {520, 205}, {590, 210}}, gone, true},
        {"came to rest at the edge", {}, {{368, 340}, {368, 350}, {368, 355}}, gone, true},
        {"came to rest deep inside", {}, {{368, 150}, {372, 160}, {373, 163}, {373, 164}}, 10 * still, false},
        {"came to rest on the notch", {}, {{360, 10}, {366, 14}, {367, 15}}, 10 * still, false},
        {"slid along the screen's top edge", {}, {{300, 1}, {320, 1}, {340, 1}}, gone, false},
        {"stopped dead from long steps", {}, {{200, 100}, {240, 120}, {280, 140}}, still - 1, false},
        {"stopped dead from long steps, for long", {}, {{200, 100}, {240, 120}, {280, 140}}, still, true},
        {"came in by a jump and stayed", {}, {{368, 150}}, still - 1, false},
        {"came in at the edge and stayed", {}, {{368, 356}}, still - 1, false},
        // An Enter where the pointer came in and one move, far on: no step of a hand.
        {"came in, then one move toward the edge", {}, {{368, 330}, {368, 350}}, gone, false},
        {"came in by a jump and stayed, for long", {}, {{368, 150}}, still, true},
        // The closed panel in the window kept at the open size: the notch's shape counts.
        {"glided down off the notch", QRegion(218, 0, 200, 32), {{400, 10}, {408, 18}, {416, 26}}, gone, true},
        {"rests on the notch", QRegion(218, 0, 200, 32), {{400, 10}, {404, 14}, {405, 15}}, 10 * still, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qint64 now = 0;
        QWindow panel;
        panel.setGeometry(open);
        if (!c.shape.isEmpty())
            panel.setMask(c.shape);
        PointerPresence presence(nullptr, [&now] { return now; }, true, [&c] { return c.seen.back(); },
                                 [](const QObject*) { return true; });
        panel.installEventFilter(&presence);
        enterAndMove(panel, now, c.seen);
        now += c.quiet;
        EXPECT_EQ(presence.away(), c.away);
    }
}

TEST(PointerPresence, AMoveReadAfterTheServerWasAskedForItsPlaceStillTellsThatThePointerWentOn)
{
    // A busy panel asks the server (its poll) before it has read the last moves of a hand gliding
    // out: the server already has the last place over the panel, and the move there comes after.
    const QRect open(100, 0, 536, 358);
    const qint64 gone = PointerPresence::kGoneMs;
    const qint64 still = PointerPresence::kStillMs;
    struct Case {
        const char* what;
        std::vector<QPointF> seen; // the Enter's place, then each move's read before the asking
        QPointF asked;             // where the server has the pointer when asked
        bool lateMove;             // the move to that place is read after the asking
        qint64 quiet;              // ms after the asking
        bool away;
    };
    const Case cases[] = {
        {"glided out, its last move read late", {{368, 300}, {368, 315}, {368, 330}}, {368, 345}, true, gone, true},
        {"glided out, not yet for long", {{368, 300}, {368, 315}, {368, 330}}, {368, 345}, true, gone - 1, false},
        // Only the server told of the place: a pointer resting there, as before.
        {"moved there untold", {{368, 300}, {368, 315}, {368, 330}}, {368, 345}, false, 10 * still, false},
        // From an Enter's place no step is a hand's.
        {"came in, then its one move read late", {{368, 330}}, {368, 350}, true, 10 * still - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qint64 now = 0;
        QWindow panel;
        panel.setGeometry(open);
        QPointF server = c.seen.back();
        PointerPresence presence(nullptr, [&now] { return now; }, true, [&server] { return server; },
                                 [](const QObject*) { return true; });
        panel.installEventFilter(&presence);
        enterAndMove(panel, now, c.seen);
        now += 8;
        server = c.asked;
        EXPECT_FALSE(presence.away());
        if (c.lateMove)
            send(&panel, QEvent::MouseMove, c.asked);
        now += c.quiet;
        EXPECT_EQ(presence.away(), c.away);
    }
}

TEST(PointerPresence, APlaceTheServerHasThePointerAtUntoldIsAMoveAndItRestsThere)
{
    // The compositor hands the server the pointer's moves but its clients see few of them.
    qint64 now = 0;
    QPointF server(368, 150);
    bool within = true;
    QWindow panel;
    panel.setGeometry(100, 0, 536, 358);
    PointerPresence presence(nullptr, [&now] { return now; }, true, [&server] { return server; },
                             [&within](const QObject*) { return within; });
    panel.installEventFilter(&presence);
    send(&panel, QEvent::Enter, server);
    struct Step {
        qint64 at;
        QPointF server;
        bool within;
        bool away;
    };
    const qint64 still = PointerPresence::kStillMs;
    const Step steps[] = {
        {1000, {500, 300}, true, false},        // moved, untold, a long way: no heading out from that
        {1000 + 10 * still, {500, 300}, true, false}, // rests there
        // Placed elsewhere but not in our window (over another window): not our move.
        {20 * still, {600, 200}, false, false},
    };
    for (const Step& s : steps) {
        now = s.at;
        server = s.server;
        within = s.within;
        EXPECT_EQ(presence.away(), s.away) << "at " << s.at << " ms";
    }
    // Such a server reports the Leave when the pointer goes, and keeps the place it lost it at.
    server = {500, 300};
    send(&panel, QEvent::Leave);
    EXPECT_TRUE(presence.away());
}

TEST(PointerPresence, OnWaylandOnlyEnterAndLeaveCount)
{
    qint64 now = 0;
    QWindow panel;
    PointerPresence presence(nullptr, [&now] { return now; }, false);
    panel.installEventFilter(&presence);
    EXPECT_FALSE(presence.over()); // not entered yet
    send(&panel, QEvent::Enter, {30, 30});
    EXPECT_TRUE(presence.over());
    now = 60000; // resting on the panel
    EXPECT_TRUE(presence.over());
    EXPECT_FALSE(presence.away());
    send(&panel, QEvent::Leave);
    EXPECT_FALSE(presence.over());
    send(&panel, QEvent::Enter, {30, 30});
    EXPECT_TRUE(presence.over());
}

namespace {
// A shown panel window watched by a trail whose server answers `server` (counting the questions)
// at the time `now`.
class PointerTrailTest : public ::testing::Test {
protected:
    PointerTrailTest()
    {
        panel.setGeometry(100, 0, 400, 300);
        panel.show();
        panel.installEventFilter(&trail);
    }
    QWindow panel;
    int asked = 0;
    QPointF server{900, 900};
    qint64 now = 0;
    PointerTrail trail{nullptr,
                       [this] {
                           ++asked;
                           return server;
                       },
                       [this] { return now; }};
};
} // namespace

TEST_F(PointerTrailTest, TheLastPlaceOverOurWindowStandsUntilAnythingMayHaveMovedThePointerUnseen)
{
    ASSERT_TRUE(panel.isVisible());
    QWidget menu;
    menu.setWindowFlag(Qt::Popup);
    menu.installEventFilter(&trail);
    const QPointF inside = panel.mapToGlobal(QPointF(50, 40));
    const QPointF outside = panel.mapToGlobal(QPointF(450, 40));

    struct Step {
        QObject* to;
        QEvent::Type type;
        QPointF at;
        bool known; // the place of the event stands, the server is not asked
    };
    const std::vector<Step> steps = {
        {&panel, QEvent::Enter, inside, true},
        {&panel, QEvent::MouseMove, inside + QPointF(10, 5), true},
        {&panel, QEvent::Leave, {}, false},
        {&panel, QEvent::MouseButtonPress, inside, true},
        // A move under the held button's grab, off the window: the server knows better.
        {&panel, QEvent::MouseMove, outside, false},
        {&panel, QEvent::Enter, inside, true},
        {&panel, QEvent::DragEnter, inside, false},
        {&panel, QEvent::MouseMove, inside, true},
        // A menu of ours opens: its grab takes the pointer's reports.
        {&menu, QEvent::Show, {}, false},
        {&panel, QEvent::Enter, inside, true},
        {&menu, QEvent::Hide, {}, false},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        if (s.type == QEvent::DragEnter) {
            QMimeData data;
            QDragEnterEvent e(s.at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(s.to, &e);
        } else {
            send(s.to, s.type, s.at);
        }
        asked = 0;
        const QPointF at = trail.location();
        EXPECT_EQ(asked, s.known ? 0 : 1) << "step " << i;
        EXPECT_EQ(at, s.known ? s.at : server) << "step " << i;
    }
    // Only the window's own crossings count: a widget's Leave is a move inside its window.
    send(&panel, QEvent::Enter, inside);
    QWidget child;
    child.installEventFilter(&trail);
    send(&child, QEvent::Leave);
    asked = 0;
    EXPECT_EQ(trail.location(), inside);
    EXPECT_EQ(asked, 0);
}

TEST_F(PointerTrailTest, APlaceSeenLongAgoIsAskedAgainAndTrustedAgainWhereThePointerRests)
{
    const QPointF inside = panel.mapToGlobal(QPointF(50, 40));
    server = inside;
    send(&panel, QEvent::Enter, inside);
    now = PointerTrail::kTrustMs;
    EXPECT_EQ(trail.location(), inside);
    EXPECT_EQ(asked, 0);
    // Resting there: asked once, then trusted for as long again.
    now += 1;
    EXPECT_EQ(trail.location(), inside);
    now += PointerTrail::kTrustMs;
    EXPECT_EQ(trail.location(), inside);
    EXPECT_EQ(asked, 1);
    // Moved away under a grab that reported nothing: found at the next question, and asked from then on.
    server = QPointF(900, 900);
    now += PointerTrail::kTrustMs + 1;
    EXPECT_EQ(trail.location(), server);
    EXPECT_EQ(trail.location(), server);
    EXPECT_EQ(asked, 3);
}

// The program's windows name the window a dialog belongs to, however deep in it the dialog was
// opened from; a menu or a dialog of no window belongs to none.
TEST(WindowList, ADialogNamesTheWindowItBelongsTo)
{
    QWidget panel;
    auto* tile = new QWidget(&panel);
    QDialog chooser(&panel), form(tile), loose;
    QMenu menu(tile);
    struct Case {
        const char* what;
        const QWidget* window;
        const QWidget* owner;
    };
    const Case cases[] = {
        {"a dialog of the panel", &chooser, &panel},
        {"a dialog opened from a tile", &form, &panel},
        {"a dialog of no window", &loose, nullptr},
        {"a menu", &menu, nullptr},
        {"the panel", &panel, nullptr},
    };
    const std::vector<AppWindowInfo> windows = WindowList::application().windows();
    for (const Case& c : cases) {
        const auto it = std::find_if(windows.begin(), windows.end(), [&](const AppWindowInfo& w) { return w.widget == c.window; });
        ASSERT_NE(it, windows.end()) << c.what;
        EXPECT_EQ(it->dialogOf, c.owner) << c.what;
    }
}
