#include "Platform/WindowSystem/ScreenDescriptor.h"

#include <gtest/gtest.h>

TEST(ScreenCoordinates, FlipsAroundTheMainScreen)
{
    const ScreenCoordinates::Axis axis{0, 1080};
    // The collapsed panel at the top centre of a 1920 × 1080 main screen.
    EXPECT_EQ(ScreenCoordinates::toQt(QRectF(860, 1048, 200, 32), axis), QRectF(860, 0, 200, 32));
    EXPECT_EQ(ScreenCoordinates::fromQt(QRectF(692, 0, 536, 300), axis), QRectF(692, 780, 536, 300));
    // A screen above the main one has negative Qt y and global y beyond the main height.
    EXPECT_EQ(ScreenCoordinates::fromQt(QRectF(0, -900, 1440, 900), axis), QRectF(0, 1080, 1440, 900));
    const QPointF p(10, 20);
    EXPECT_EQ(ScreenCoordinates::pointFromQt(ScreenCoordinates::pointToQt(p, axis), axis), p);
}
