#include "Platform/Desktop/Pointer.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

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

} // namespace

TEST(PointerPresence, ALeaveOfOurWindowHoldsUntilTheNextEnterOrMotionOverOne)
{
    QWindow panel, menu;
    QWidget child; // a widget's own Leave is a move inside the window, to a neighbour
    PointerPresence presence(nullptr, [] { return qint64(0); }); // no time passes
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
    QWindow panel;
    PointerPresence presence(nullptr, [&now] { return now; });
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
        if (s.type != QEvent::None)
            send(&panel, s.type, s.where);
        EXPECT_EQ(presence.away(), s.away) << "at " << s.at << " ms";
    }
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
