#include "Theme/PopoverPlacement.h"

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

TEST(PopoverPlacement, AreaIsTheScreenUnderThePoint)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(screen);
    const QRect avail = screen->availableGeometry();
    const QWidget anchor;
    EXPECT_EQ(PopoverPlacement::availableArea(anchor, avail.center()), avail);
    EXPECT_EQ(PopoverPlacement::availableArea(anchor, QPoint(-100000, -100000)), anchor.screen()->availableGeometry())
        << "off every screen: the anchor's";
}
