/*
 * Checks the numbers and outlines behind the notch: its size worked out from a screen's
 * description, the window mask, and the rounded path that gets painted. Expected sizes come from a
 * table, while the shapes are tested pixel by pixel, comparing a region with a path or one painted
 * image with another. The mask comparison allows a few differing pixels on the curve; the
 * comparison of painted parts allows none.
 */
#include "Notch/NotchGeometry.h"
#include "Notch/NotchShape.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cmath>
#include <gtest/gtest.h>

namespace {
// The y axis points up in these rectangles: the side areas start at 945 and are 37 tall, ending at
// the frame's top, 982. A width that isn't passed leaves its area unset, which differs from an
// area of width 0.
ScreenDescriptor screen(double inset, std::optional<double> leftW = {}, std::optional<double> rightW = {})
{
    ScreenDescriptor s;
    s.name = "Test";
    s.frame = QRectF(0, 0, 1512, 982);
    s.visibleFrame = QRectF(0, 0, 1512, 945);
    s.safeAreaTopInset = inset;
    if (leftW)
        s.auxiliaryTopLeftArea = QRectF(0, 945, *leftW, 37);
    if (rightW)
        s.auxiliaryTopRightArea = QRectF(1512 - *rightW, 945, *rightW, 37);
    return s;
}
} // namespace

TEST(NotchGeometry, Cases)
{
    struct Case { const char* what; std::optional<ScreenDescriptor> s; NotchGeometry expected; };
    // The notch's width is what the side areas leave of the screen: 1512 - 600 - 600 = 312, and
    // 1512 - 663.5 - 663.5 = 185. When nothing is left (1512 - 1600 = -88, or 1512 - 1512 = 0) the
    // width falls back to 200, but the notch still counts as present and keeps the height from the
    // inset.
    const Case cases[] = {
        {"no screen", std::nullopt, {false, 200, 32}},
        {"no inset", screen(0), {false, 200, 32}},
        {"negative inset", screen(-3), {false, 200, 32}},
        {"inset 24 lifts to 32", screen(24, 600, 600), {true, 312, 32}},
        {"inset 37.5 kept", screen(37.5, 663.5, 663.5), {true, 185, 37.5}},
        {"unreported areas count 0", screen(38), {true, 1512, 38}},
        {"areas leave nothing", screen(38, 800, 800), {true, 200, 38}},
        {"areas leave exactly 0", screen(38, 756, 756), {true, 200, 38}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NotchGeometry(c.s), c.expected) << c.what;
}

TEST(NotchShape, MaskRegionHoldsThePixelsInsideTheOutline)
{
    // The window's shape: every pixel whose centre the outline holds, and no other, give or take
    // a pixel on the curve itself (the outline is filled as a flattened polygon).
    for (const QRect bounds : {QRect(0, 0, 200, 32), QRect(0, 0, 536, 358), QRect(7, 3, 311, 77), QRect(0, 0, 20, 9),
                               QRect(0, 0, 64, 64), QRect(5, 5, 1, 1)}) {
        const QRegion region = NotchShape::maskRegion(bounds);
        const QPainterPath path = NotchShape::maskPath(QRectF(bounds));
        int differ = 0;
        // The scan goes one pixel beyond the bounds on each side, so a region that spills over is
        // counted too.
        for (int y = bounds.top() - 1; y <= bounds.bottom() + 1; ++y)
            for (int x = bounds.left() - 1; x <= bounds.right() + 1; ++x)
                differ += region.contains(QPoint(x, y)) != path.contains(QPointF(x + 0.5, y + 0.5));
        EXPECT_LE(differ, 12) << bounds.width() << "x" << bounds.height();
        // Exact, unlike the count above: the tolerance must not hide a lost row or column at an
        // edge.
        EXPECT_EQ(region.boundingRect(), bounds) << bounds.width() << "x" << bounds.height();
        EXPECT_TRUE(region.contains(bounds.topLeft()));
        EXPECT_TRUE(region.contains(bounds.topRight()));
        // In the 1 × 1 case the top-left and bottom-left corners are the same pixel, which was
        // just required to be inside.
        if (bounds.height() > 2) {
            EXPECT_FALSE(region.contains(bounds.bottomLeft()));
            EXPECT_FALSE(region.contains(bounds.bottomRight()));
            EXPECT_TRUE(region.contains(QPoint(bounds.center().x(), bounds.bottom())));
        }
    }
    EXPECT_TRUE(NotchShape::maskRegion(QRect()).isEmpty());
}

TEST(NotchShape, MaskRadiusAndOutline)
{
    // Half the height while that is small, 32 / 2 = 16; at 300 tall, half would be 150 and the
    // radius stops at 32.
    EXPECT_DOUBLE_EQ(NotchShape::maskRadius(QRectF(0, 0, 200, 32)), 16);
    EXPECT_DOUBLE_EQ(NotchShape::maskRadius(QRectF(0, 0, 536, 300)), 32);

    // Square top corners are inside the outline; the rounded bottom corners are cut off.
    const QPainterPath mask = NotchShape::maskPath(QRectF(0, 0, 536, 300));
    EXPECT_TRUE(mask.contains(QPointF(0.5, 0.5)));
    EXPECT_TRUE(mask.contains(QPointF(535.5, 0.5)));
    // With radius 32 the corner's arc is centred on (32, 268); this point is about 43.8 away from
    // it, so it is cut off.
    EXPECT_FALSE(mask.contains(QPointF(1, 299)));
    EXPECT_FALSE(mask.contains(QPointF(535, 299)));
    EXPECT_TRUE(mask.contains(QPointF(268, 299)));

    // bottomRadius 40 in a 60-point-tall rectangle rounds with 30.
    const QPainterPath p = NotchShape{40}.path(QRectF(0, 0, 200, 60));
    // Reads the path's third element, so the order in which path() adds its points matters here,
    // not only the resulting shape.
    EXPECT_EQ(p.elementAt(2), QPointF(200, 30)); // line down to maxY - r
    EXPECT_TRUE(p.contains(QPointF(100, 59)));
    EXPECT_FALSE(p.contains(QPointF(2, 58)));

    // Inset moves every edge inward.
    const NotchShape inset = NotchShape{10}.inset(4).inset(1);
    // Successive insets add up, 4 + 1 = 5, and take twice that off each dimension: 100 × 50
    // becomes 90 × 40.
    EXPECT_DOUBLE_EQ(inset.insetAmount, 5);
    EXPECT_EQ(inset.path(QRectF(0, 0, 100, 50)).boundingRect(), QRectF(5, 5, 90, 40));
}

// The panel on its way fills the rows above the rounded corners as a plain band and the corners'
// rows with bottom(): together the pixels of the whole outline's fill, at any alpha.
TEST(NotchShape, TheBottomPartAndTheBandAboveFillAsTheWholeOutline)
{
    for (const QRect body : {QRect(0, 0, 200, 32), QRect(3, 0, 536, 358), QRect(40, 0, 284, 155), QRect(90, 0, 31, 9),
                             QRect(10, 0, 213, 51)}) {
        const double radius = NotchShape::maskRadius(QRectF(body));
        // Rounded up so that band and corners meet on a whole pixel row: a radius of 25.5 gives 26
        // corner rows, leaving 25 of 51 for the band. A seam inside a row would blend two partly
        // covered fills and show as a line.
        const int cornerRows = int(std::ceil(radius));
        // QRect::right() is the last column inside, so this leaves three empty columns and rows
        // past the body, where a fill that runs over would show.
        const QSize size(body.right() + 4, body.bottom() + 4);
        // The translucent shades reveal an overlap, where the colour would be laid on twice;
        // opaque black would hide that and only show gaps.
        for (const QColor shade : {QColor(0, 0, 0, 153), QColor(0, 0, 0, 1), QColor(Qt::black)}) {
            QImage whole(size, QImage::Format_ARGB32_Premultiplied);
            whole.fill(Qt::transparent);
            QImage parts = whole;
            {
                // Each painter has a block of its own, so painting has ended before the images are
                // compared.
                QPainter p(&whole);
                p.setRenderHint(QPainter::Antialiasing);
                p.fillPath(NotchShape{32}.path(QRectF(body)), shade);
            }
            {
                QPainter p(&parts);
                p.setRenderHint(QPainter::Antialiasing);
                p.fillRect(QRect(body.left(), body.top(), body.width(), body.height() - cornerRows), shade);
                p.fillPath(NotchShape{32}.bottom(QRectF(body), cornerRows), shade);
            }
            EXPECT_TRUE(whole == parts) << body.width() << "x" << body.height() << " alpha " << shade.alpha();
        }
    }
}
