#include "Notch/NotchPanel.h"

#include <QApplication>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

// The panel is never the active window (it is shown without activation and refuses the focus),
// yet its controls show their tooltips while another window is active.
TEST(PanelToolTip, ShowsWhileAnotherWindowIsActive)
{
    NotchPanel panel(nullptr, false);
    panel.setGeometry(0, 0, 300, 60);
    auto* button = new QWidget(&panel);
    button->setGeometry(250, 10, 30, 30);
    button->setToolTip(QStringLiteral("Settings"));
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    QWidget other;
    other.setGeometry(600, 400, 200, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    ASSERT_FALSE(panel.isActiveWindow());

    // Onto the button from a place beside it: a move to where the pointer already is (as a repeat
    // of this test in the same process left it) delivers nothing.
    ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000)) << "a tooltip left by another test";
    QTest::mouseMove(&panel, QPoint(100, 30));
    QTest::mouseMove(button, QPoint(15, 15));
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 5000)) << "no tooltip over the button";
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Settings"));
    QToolTip::hideText();
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
}
