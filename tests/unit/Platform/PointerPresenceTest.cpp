#include "Platform/Pointer.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

void send(QObject* to, QEvent::Type type)
{
    const QPointF at(5, 5);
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
    case QEvent::MouseMove: {
        QMouseEvent e(type, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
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
    PointerPresence presence;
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
