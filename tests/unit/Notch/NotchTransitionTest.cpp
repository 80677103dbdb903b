#include "Notch/NotchTransition.h"
#include "Theme/Colors.h"

#include <gtest/gtest.h>
#include <limits>

using namespace NotchTransition;

TEST(NotchTransition, OpennessFollowsTheBodyHeight)
{
    struct Case {
        double body, notch, full, open;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : {Case{32, 32, 358, 0}, Case{358, 32, 358, 1}, Case{195, 32, 358, 0.5},
                          Case{20, 32, 358, 0}, Case{400, 32, 358, 1}, Case{nan, 32, 358, 0},
                          // a panel that is no taller than the notch is open only at full height
                          Case{32, 32, 32, 1}, Case{31, 32, 32, 0}})
        EXPECT_DOUBLE_EQ(openness(c.body, c.notch, c.full), c.open) << c.body << " " << c.notch << " " << c.full;
}

TEST(NotchTransition, LayerStaysInsideTheBodyOnEveryStep)
{
    // The content laid out for the open panel, and the body on its way from the notch to it.
    const QRectF layout(0, 0, 536, 358);
    const QRectF notch(168, 0, 200, 32);
    for (bool entering : {true, false}) {
        for (int i = 0; i <= 40; ++i) {
            const double t = i / 40.0;
            const QRectF body = Interpolation::lerp(notch, layout, t);
            const QRectF r = layerRect(layout, body, t, entering);
            EXPECT_TRUE(body.adjusted(-1e-9, -1e-9, 1e-9, 1e-9).contains(r)) << t << " entering " << entering;
            EXPECT_DOUBLE_EQ(r.top(), body.top());
            EXPECT_NEAR(r.center().x(), body.center().x(), 1e-9);
            // Never stretched: the content keeps its proportions.
            EXPECT_NEAR(r.width() / r.height(), layout.width() / layout.height(), 1e-9);
        }
        // Open, it is exactly where it was laid out.
        EXPECT_EQ(layerRect(layout, layout, 1, entering), layout);
    }
    // Coming in it grows from 0.95 about the top centre; going it only shrinks with the body.
    EXPECT_DOUBLE_EQ(layerRect(layout, layout, 0, true).width(), 0.95 * 536);
    EXPECT_DOUBLE_EQ(layerRect(layout, layout, 0, false).width(), 536);
    EXPECT_TRUE(layerRect(layout, QRectF(), 0.5, true).isEmpty());
}

TEST(NotchTransition, HeadsUpPillSlidesInFromTheTopEdgeAndOnlyFadesOut)
{
    const double notch = 32;
    const HudStep in0 = hudStep(notch, notch, true);
    EXPECT_DOUBLE_EQ(in0.top + kHudHeight, 0); // just above the top edge
    EXPECT_DOUBLE_EQ(in0.opacity, 0);
    const HudStep inHalf = hudStep(notch + kHudRoom / 2, notch, true);
    EXPECT_GT(inHalf.top, in0.top);
    EXPECT_LT(inHalf.top, notch + kHudGap);
    EXPECT_DOUBLE_EQ(inHalf.opacity, 0.5);
    const HudStep in1 = hudStep(notch + kHudRoom, notch, true);
    EXPECT_DOUBLE_EQ(in1.top, notch + kHudGap);
    EXPECT_DOUBLE_EQ(in1.opacity, 1);
    // The pill's bottom never passes the body's bottom while it comes in.
    for (int i = 0; i <= 36; ++i)
        EXPECT_LE(hudStep(notch + i, notch, true).top + kHudHeight, notch + i + 1e-9) << i;
    for (double h : {notch + kHudRoom, notch + kHudRoom / 2, notch}) {
        const HudStep out = hudStep(h, notch, false);
        EXPECT_DOUBLE_EQ(out.top, notch + kHudGap);
        EXPECT_DOUBLE_EQ(out.opacity, (h - notch) / kHudRoom);
    }
}
