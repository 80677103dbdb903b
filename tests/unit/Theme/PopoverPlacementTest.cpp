#include "Theme/PopoverPlacement.h"

#include "support/Fakes.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

// A popover is kept inside the screen it opens on; without a screen it stays where it was put
// instead of being clamped into a made-up 1920×1080 area.
TEST(PopoverPlacement, KeepsTheBoxInsideTheAreaAndLeavesItAloneWithoutOne)
{
    const QRect area(100, 50, 400, 300); // right 499, bottom 349
    struct Case {
        int start, length;
        int x, y;
    };
    for (const Case& c : {Case{150, 100, 150, 150}, Case{20, 100, 100, 50}, Case{450, 100, 399, 249},
                          Case{150, 900, 100, 50}}) {
        EXPECT_EQ(PopoverPlacement::clampX(c.start, c.length, area), c.x) << c.start << "+" << c.length;
        EXPECT_EQ(PopoverPlacement::clampY(c.start, c.length, area), c.y) << c.start << "+" << c.length;
    }
    EXPECT_EQ(PopoverPlacement::clampX(2500, 300, QRect()), 2500);
    EXPECT_EQ(PopoverPlacement::clampY(-40, 300, QRect()), -40);
}

// A popover opened from the panel stays inside the panel where it fits in the panel's width, and
// inside the screen in any case.
TEST(PopoverPlacement, KeepsTheBoxInsideThePanelWhereItFits)
{
    const QRect screen(0, 0, 1920, 1080);
    const QRect panel(692, 0, 536, 444); // its right edge at 1228
    struct Case {
        const char* what;
        int start, length;
        QRect window;
        int x;
    };
    const Case cases[] = {
        {"inside", 800, 220, panel, 800},
        {"past the right edge", 1100, 220, panel, 1008},
        {"past the left edge", 650, 220, panel, 692},
        {"flush with the right edge", 1008, 220, panel, 1008},
        {"wider than the panel", 1100, 600, panel, 1100},
        {"wider than the panel, off the screen", 1500, 600, panel, 1319},
        {"no window", 1100, 220, QRect(), 1100},
        {"panel at the screen's edge", 1850, 220, QRect(1700, 0, 220, 300), 1699},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopoverPlacement::placeX(c.start, c.length, c.window, screen), c.x) << c.what;
}

// The area comes from the screens handed in (global coordinates, y up), turned into Qt's.
TEST(PopoverPlacement, AreaIsTheScreenUnderThePoint)
{
    QScreen* primary = QGuiApplication::primaryScreen();
    ASSERT_TRUE(primary);
    const QRect main = primary->geometry();
    FakeScreens screens;
    // The main screen with a 30 point bar at its top; to its right a smaller one, bottoms aligned,
    // with a 50 point bar.
    ScreenDescriptor right;
    right.frame = QRectF(main.width(), 0, 400, 300);
    right.visibleFrame = QRectF(main.width(), 0, 400, 250);
    screens.list = {FakeScreens::plain(main.width(), main.height(), 30), right};
    const QWidget anchor;
    const QRect anchorArea = anchor.screen()->availableGeometry();

    const QRect mainArea(main.left(), main.top() + 30, main.width(), main.height() - 30);
    const QRect rightArea(main.left() + main.width(), main.top() + main.height() - 250, 400, 250);
    struct Case {
        const char* what;
        const ScreenSource* screens;
        QPoint point;
        QRect area;
    };
    const Case cases[] = {
        {"on the main screen", &screens, main.center(), mainArea},
        {"on the second screen", &screens, rightArea.center(), rightArea},
        {"beside the main screen, above the second", &screens, QPoint(rightArea.center().x(), main.top() + 10), anchorArea},
        {"off every screen", &screens, QPoint(-100000, -100000), anchorArea},
        {"no screens handed in", nullptr, main.center(), anchorArea},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PopoverPlacement::availableArea(c.screens, anchor, c.point), c.area) << c.what;
}
