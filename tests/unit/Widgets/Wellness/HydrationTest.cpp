/*
 * Checks the glass counter, the wave's outline and the hydration tile that joins them. The counter
 * takes a scheduler for its pulse and a function for the current date, so the tests move both by
 * hand. The outline is plain geometry and is compared point by point. The last test needs two
 * kinds of time: the scheduler for the counter's pulse and the real event loop for the wave's
 * frames.
 */
#include "Widgets/Wellness/HydrationWidget.h"
#include "support/Fakes.h"
#include "support/LocalHttpServer.h"
#include "support/PaintRecorder.h"

#include <QTest>
#include <gtest/gtest.h>

TEST(HydrationCounter, CountsUpToTheGoalWithPercentAndPulse)
{
    ManualScheduler clock;
    HydrationCounter counter(clock, [] { return QDateTime(QDate(2026, 3, 9), QTime(9, 0)); });
    counter.removeGlass();
    EXPECT_EQ(counter.glasses(), 0);
    EXPECT_EQ(counter.percent(), 0);
    // Eighths of the goal, rounded down: one glass is 12.5 and gives 12, three are 37.5 and give
    // 37.
    const int percents[] = {12, 25, 37, 50, 62, 75, 87, 100};
    for (int expected : percents) {
        EXPECT_TRUE(counter.addGlass());
        EXPECT_EQ(counter.percent(), expected);
    }
    EXPECT_DOUBLE_EQ(counter.progress(), 1.0);
    // Lets the pulse of the eighth glass run out first, so that a pulse seen after the refused add
    // could only come from that add.
    clock.advance(1);
    EXPECT_FALSE(counter.addPulse());
    EXPECT_FALSE(counter.addGlass()); // at the goal: no count, no pulse
    EXPECT_FALSE(counter.addPulse());
    EXPECT_EQ(counter.glasses(), 8);

    // From 8 down to 6, then up to 7 and, 0.3 s later, to 8. The second add falls within the first
    // one's pulse and does not prolong it.
    counter.removeGlass();
    counter.removeGlass();
    counter.addGlass();
    clock.advance(0.3);
    counter.addGlass();
    clock.advance(0.2); // 0.5 s after the first add the flag clears
    EXPECT_FALSE(counter.addPulse());
    EXPECT_EQ(counter.glasses(), 8);
}

TEST(HydrationCounter, DayCheckClearsOnlyOnALaterDay)
{
    ManualScheduler clock;
    QDateTime now(QDate(2026, 3, 9), QTime(23, 50));
    // The counter's clock reads this variable by reference, so changing it moves the counter's
    // day.
    HydrationCounter counter(clock, [&] { return now; });
    counter.addGlass();
    counter.addGlass();
    // 23:55, still the same day. The next step leads to 00:05, so a quarter of an hour is enough
    // to clear: the date decides, not the time passed.
    now = now.addSecs(5 * 60);
    counter.checkDayReset();
    EXPECT_EQ(counter.glasses(), 2);
    now = now.addSecs(10 * 60); // past midnight
    counter.checkDayReset();
    EXPECT_EQ(counter.glasses(), 0);
    // The clearing must also have taken over the new date, or this second check would wipe the new
    // day's glass.
    counter.addGlass();
    counter.checkDayReset();
    EXPECT_EQ(counter.glasses(), 1);
}

TEST(WaveShape, SamplesEveryPointAcrossTwoPeriods)
{
    const QList<QPointF> p = WaveShape::outline(QSizeF(40, 8), 0, 2.5);
    // The start, 41 samples (x = 40 included) and the two bottom corners.
    ASSERT_EQ(p.size(), 1 + 41 + 2);
    EXPECT_EQ(p[0], QPointF(0, 4));
    // Two periods across 40 make a period of 20 around the middle height 4: y = 4 + 2.5 · sin(2πx
    // / 20), so x = 5 gives 6.5 and x = 15 gives 1.5. Sample x sits at index 1 + x, behind the
    // start point.
    const QPointF expected[] = {{0, 4}, {5, 6.5}, {10, 4}, {15, 1.5}};
    for (const QPointF& e : expected) {
        EXPECT_NEAR(p[1 + int(e.x())].x(), e.x(), 1e-9);
        EXPECT_NEAR(p[1 + int(e.x())].y(), e.y(), 1e-9);
    }
    EXPECT_EQ(p[41].x(), 40);
    EXPECT_EQ(p[42], QPointF(40, 8));
    EXPECT_EQ(p[43], QPointF(0, 8));
    EXPECT_TRUE(WaveShape::path(QSizeF(40, 8), 0, 2.5).contains(QPointF(20, 7)));

    // Samples stand at whole x only, here 0 to 28, which makes 29. The corner still goes out to
    // the full width of 28.5.
    const QList<QPointF> fractional = WaveShape::outline(QSizeF(28.5, 8), 0, 2.5);
    ASSERT_EQ(fractional.size(), 1 + 29 + 2);
    EXPECT_EQ(fractional[29].x(), 28);
    EXPECT_EQ(fractional[30], QPointF(28.5, 8));

    // A phase of π/2 puts the crest of the sine at x = 0: 4 + 2.5 = 6.5.
    EXPECT_NEAR(WaveShape::outline(QSizeF(40, 8), M_PI / 2, 2.5)[1].y(), 6.5, 1e-9);
}

TEST(HydrationView, MinusButtonFollowsTheCount)
{
    ManualScheduler scheduler;
    TileContext env;
    env.scheduler = &scheduler;
    HydrationView view(env, WidgetSize::wide, WidgetInstance{});
    view.resize(156, 70);
    QImage image(view.size(), QImage::Format_ARGB32);
    view.render(&image);
    const int withoutMinus = view.taps().count();
    view.counter().addGlass();
    // Tap areas follow from drawing, so the new count shows in them only after another render.
    view.render(&image);
    EXPECT_EQ(view.taps().count(), withoutMinus + 1);
}

TEST(HydrationView, WaveMovesOnlyWhileDrawnAndRepaintsItsBandAlone)
{
    ManualScheduler scheduler;
    TileContext env;
    env.scheduler = &scheduler;
    HydrationView view(env, WidgetSize::large, WidgetInstance{});
    view.resize(160, 160);
    view.show();
    QTest::qWait(50);
    EXPECT_FALSE(view.waveRunning()); // an empty glass draws no wave

    view.counter().addGlass(); // the counter tells the tile once its pulse has passed
    scheduler.advance(0.6);
    // The wave starts, and its first frame gives it its band.
    ASSERT_TRUE(waitUntil([&] { return view.waveRunning() && !view.waveRect().isEmpty(); }, 20000));
    ASSERT_FALSE(view.waveRect().isEmpty());
    EXPECT_LT(view.waveRect().width(), 60);
    EXPECT_LT(view.waveRect().height(), 14);

    QRegion painted;
    {
        PaintRecorder recorder(&view);
        // The first wait allows for a slow start, and only then does the short watch begin. If no
        // frame comes, the region stays empty and the check below reports it.
        if (waitUntil([&] { return !recorder.painted.isEmpty(); }, 20000))
            spinEventLoop(200); // a few more frames, to see where they go
        painted = recorder.painted;
    }
    ASSERT_FALSE(painted.isEmpty()) << "the wave did not move";
    EXPECT_TRUE(view.waveRect().contains(painted.boundingRect())) << "repainted beyond the wave";

    view.hide();
    EXPECT_FALSE(view.waveRunning());
    view.show();
    EXPECT_TRUE(view.waveRunning());
    // Fills the glass to the goal, where addGlass() returns false and ends the loop.
    while (view.counter().addGlass()) {
    }
    // A full glass draws no wave: it stops at its next step, however late a busy machine runs it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.waveRunning(); }, 3000));
}
