#include "Notch/ClosedPanelUpkeep.h"

#include "support/Fakes.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <vector>

namespace {
// Steps that count their runs; the `again`-th run of each is not done and comes back once.
std::deque<ClosedPanelUpkeep::Step> countingSteps(int n, std::vector<int>& runs, int again = -1)
{
    runs.assign(size_t(n), 0);
    std::deque<ClosedPanelUpkeep::Step> steps;
    for (int i = 0; i < n; ++i)
        steps.push_back([&runs, i, again] { return ++runs[size_t(i)] != 1 || i != again; });
    return steps;
}
int total(const std::vector<int>& runs)
{
    int sum = 0;
    for (int r : runs)
        sum += r;
    return sum;
}
} // namespace

// The release begins after a minute of rest closed without a break: any motion or opening ends
// the minute, and the next rest starts it anew, as does a change of what the next opening shows.
// The rest from the start, before the panel was ever open, has nothing to let go of.
TEST(ClosedPanelUpkeepTest, TheReleaseBeginsAfterAWholeMinuteAtRest)
{
    struct Case {
        const char* what;
        std::vector<std::pair<bool, double>> rests; // resting or not, for so many seconds (-1: the page changes)
        int releases;
    };
    const double minute = ClosedPanelUpkeep::kReleaseAfter;
    const Case cases[] = {
        {"the rest from the start", {{true, 5 * minute}}, 0},
        {"a minute closed", {{false, 1}, {true, minute}}, 1},
        {"almost a minute closed", {{false, 1}, {true, minute - 1}}, 0},
        {"an opening before the minute is up", {{false, 1}, {true, minute - 10}, {false, 5}, {true, minute - 10}}, 0},
        {"a minute after the collapse", {{false, 1}, {true, minute - 10}, {false, 5}, {true, minute}}, 1},
        {"a long time open", {{false, 5 * minute}}, 0},
        {"rest said twice in the minute", {{false, 1}, {true, minute / 2}, {true, minute / 2}}, 1},
        {"two minutes closed", {{false, 1}, {true, 2 * minute}}, 1},
        {"a change of page in the minute", {{false, 1}, {true, minute - 10}, {true, -1}, {true, minute - 10}}, 0},
        {"a minute after a change of page", {{false, 1}, {true, minute - 10}, {true, -1}, {true, minute}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ManualScheduler clock;
        ClosedPanelUpkeep upkeep(&clock, [] { return 0; }, {});
        for (const auto& [resting, seconds] : c.rests) {
            upkeep.setResting(resting);
            if (seconds < 0)
                upkeep.restartMinute();
            else
                clock.advance(seconds);
        }
        EXPECT_EQ(upkeep.releases(), c.releases);
    }
}

// The steps run one per step's pause, a step not done comes again, and the panel that moves
// drops every step left: none runs after it, nor at the next rest.
TEST(ClosedPanelUpkeepTest, StepsRunOneAtATimeUntilThePanelMoves)
{
    ManualScheduler clock;
    ClosedPanelUpkeep upkeep(&clock, [] { return 0; }, {});
    std::vector<int> runs;
    upkeep.setResting(false);
    upkeep.run(countingSteps(3, runs));
    clock.advance(1);
    EXPECT_EQ(total(runs), 0) << "a step ran while the panel was not at rest";

    upkeep.setResting(true);
    upkeep.run(countingSteps(5, runs, 1), 0.5);
    clock.advance(0.5);
    EXPECT_EQ(runs, (std::vector<int>{1, 0, 0, 0, 0}));
    clock.advance(ClosedPanelUpkeep::kStep);
    EXPECT_EQ(runs, (std::vector<int>{1, 1, 0, 0, 0}));
    clock.advance(ClosedPanelUpkeep::kStep);
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 0, 0, 0})) << "a step not done did not come again first";
    clock.advance(ClosedPanelUpkeep::kStep);
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 1, 0, 0}));

    upkeep.setResting(false);
    EXPECT_FALSE(upkeep.hasSteps());
    clock.advance(1);
    upkeep.setResting(true);
    clock.advance(1);
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 1, 0, 0})) << "a step ran after the panel moved";
}

// With the event loop between the steps, an opening that comes during a step is served right after
// that step: no other step runs before it, and none after it.
TEST(ClosedPanelUpkeepTest, AnOpeningDuringAStepWaitsForThatStepAlone)
{
    const std::shared_ptr<Scheduler> timers = Scheduler::timers();
    ClosedPanelUpkeep upkeep(timers.get(), [] { return 0; }, {});
    int ran = 0;
    int ranWhenOpened = -1;
    std::deque<ClosedPanelUpkeep::Step> steps;
    for (int i = 0; i < 20; ++i) {
        steps.push_back([&] {
            if (++ran == 3) {
                // A hover arrives while the third step runs; it is handled on a later turn.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [&] {
                        ranWhenOpened = ran;
                        upkeep.setResting(false);
                    },
                    Qt::QueuedConnection);
            }
            return true;
        });
    }
    upkeep.run(std::move(steps));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ranWhenOpened >= 0; }, 10000));
    EXPECT_EQ(ranWhenOpened, 3) << "the opening waited for more than the step under way";
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, 3);
    EXPECT_FALSE(upkeep.hasSteps());
}

// The release keeps what the next opening draws (the glass drawn last, the page it shows, which it
// draws off screen) and lets go of the motion's picture memory, the glasses of other sizes and the
// other pages, a page a step.
TEST(ClosedPanelUpkeepTest, TheReleaseKeepsWhatTheNextOpeningDraws)
{
    ManualScheduler clock;
    int next = 1;
    int drawnOff = 0;
    ClosedPanelUpkeep upkeep(&clock, [&] { return next; },
                             [&](std::deque<ClosedPanelUpkeep::Step>& steps) {
                                 steps.push_back([&] {
                                     ++drawnOff;
                                     return true;
                                 });
                             });
    QWidget holder;
    QPointer<QWidget> pages[3];
    for (int i = 0; i < 3; ++i) {
        pages[i] = new QWidget(&holder);
        upkeep.keepPage(i, pages[i]);
    }
    int drawn = 0;
    const auto glass = [&](const QSize& size) {
        return upkeep.glass(size, 1, paintKey(1), [&](QPainter& p) {
            ++drawn;
            p.fillRect(QRect(QPoint(), size), Qt::gray);
        });
    };
    glass(QSize(300, 200));
    glass(QSize(300, 150)); // the page the next opening shows is of this height
    ASSERT_EQ(drawn, 2);
    QWidget content;
    content.resize(120, 80);
    upkeep.takePicture(&content, {});
    ASSERT_FALSE(upkeep.picture().isNull());
    upkeep.dropPicture();
    EXPECT_TRUE(upkeep.picture().isNull());
    EXPECT_TRUE(upkeep.keepsPicture()) << "the picture's memory did not stay for the next one";

    upkeep.setResting(false);
    upkeep.setResting(true);
    clock.advance(ClosedPanelUpkeep::kReleaseAfter);
    ASSERT_EQ(upkeep.releases(), 1);
    EXPECT_FALSE(upkeep.keepsPicture());
    clock.advance(ClosedPanelUpkeep::kStep);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(upkeep.keptPages(), 2) << "the pages did not go a step at a time";
    for (int i = 0; i < 1000 && upkeep.hasSteps(); ++i)
        clock.advance(ClosedPanelUpkeep::kStep);
    EXPECT_EQ(drawnOff, 1) << "what the next opening shows was not drawn off screen once";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(pages[0], nullptr);
    EXPECT_EQ(pages[2], nullptr);
    ASSERT_NE(pages[1], nullptr) << "the page the next opening shows went";
    EXPECT_EQ(upkeep.page(1), pages[1].data());
    EXPECT_FALSE(upkeep.hasSteps());

    glass(QSize(300, 150));
    EXPECT_EQ(drawn, 2) << "the glass the next opening draws went";
    glass(QSize(300, 200));
    EXPECT_EQ(drawn, 3) << "the glass of another size stayed";
}
