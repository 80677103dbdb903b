/*
 * Feeds hand-made scroll deltas to a SwipeTracker and checks which swipe directions it signals.
 * Phased input marks its gestures with began and ended, while unphased input carries millisecond
 * timestamps and is split by pauses. In both, deltas add up within a gesture, which fires at most
 * once.
 */
#include "Notch/SwipeTracker.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
using Phase = SwipeTracker::Phase;
using Dir = SwipeTracker::Direction;

// Collects each signalled direction in order. The connected lambda holds this, so a Recorder has
// to stay where it was built.
struct Recorder {
    SwipeTracker t;
    std::vector<Dir> fired;
    Recorder()
    {
        QObject::connect(&t, &SwipeTracker::swiped, [this](Dir d) { fired.push_back(d); });
    }
};
} // namespace

TEST(SwipeTracker, FiresOnceWhenThresholdIsPassed)
{
    Recorder r;
    r.t.handlePhased(Phase::began, 0, 0);
    r.t.handlePhased(Phase::changed, -20, 0);
    EXPECT_TRUE(r.fired.empty());
    // The sum matters, not the single step: -20 stays short, and -20 - 10 = -30 fires left.
    r.t.handlePhased(Phase::changed, -10, 0);
    EXPECT_EQ(r.fired, std::vector<Dir>{Dir::left});
    r.t.handlePhased(Phase::changed, -50, 0);
    r.t.handlePhased(Phase::changed, 0, 200);
    EXPECT_EQ(r.fired.size(), 1u);
    // The next gesture starts clean.
    r.t.handlePhased(Phase::ended, 0, 0);
    r.t.handlePhased(Phase::began, 0, 0);
    r.t.handlePhased(Phase::changed, 29, 0);
    EXPECT_EQ(r.fired, (std::vector<Dir>{Dir::left, Dir::right}));
}

TEST(SwipeTracker, Directions)
{
    struct Case { double dx, dy; std::optional<Dir> expected; };
    // The larger axis decides and a tie goes to vertical, so (30, 30) is down but (40, 35) is
    // right. Positive dy is down. 28 is too short, 29 is enough.
    const Case cases[] = {
        {30, 30, Dir::down},   {40, 35, Dir::right}, {-40, -35, Dir::left}, {0, -29, Dir::up},
        {0, 28, std::nullopt}, {28, 0, std::nullopt}, {-30, 31, Dir::down},
    };
    for (const Case& c : cases) {
        Recorder r;
        r.t.handlePhased(Phase::began, 0, 0);
        r.t.handlePhased(Phase::changed, c.dx, c.dy);
        if (c.expected)
            EXPECT_EQ(r.fired, std::vector<Dir>{*c.expected}) << c.dx << "," << c.dy;
        else
            EXPECT_TRUE(r.fired.empty()) << c.dx << "," << c.dy;
    }
}

TEST(SwipeTracker, MomentumAndUnphasedWheelArePassedOn)
{
    Recorder r;
    EXPECT_EQ(r.t.handlePhased(Phase::momentum, -100, 0), SwipeTracker::Disposition::passOn);
    EXPECT_EQ(r.t.handlePhased(Phase::none, -100, 0), SwipeTracker::Disposition::passOn);
    EXPECT_TRUE(r.fired.empty());
    // A callback that is not set still counts as fired.
    SwipeTracker bare;
    bare.handlePhased(Phase::changed, 40, 0);
    EXPECT_TRUE(bare.fired());
}

TEST(SwipeTracker, UnphasedEventsAreSegmentedByPauses)
{
    Recorder r;
    // One gesture: events 10 ms apart.
    r.t.handleUnphased(-15, 0, 1000);
    r.t.handleUnphased(-15, 0, 1010);
    EXPECT_EQ(r.fired, std::vector<Dir>{Dir::left});
    // Still the same gesture (no pause): nothing more fires.
    r.t.handleUnphased(-40, 0, 1100);
    // The 140 ms since the previous event do not end the gesture, whereas the 200 ms steps below
    // do.
    r.t.handleUnphased(-40, 0, 1240);
    EXPECT_EQ(r.fired.size(), 1u);
    // Small movements separated by pauses never add up.
    Recorder slow;
    for (long long t = 0; t < 2000; t += 200)
        slow.t.handleUnphased(-20, 0, t);
    // Ten events of -20 make -200, far past the threshold if pauses did not reset the sum.
    EXPECT_TRUE(slow.fired.empty());
    // A new gesture after a pause fires again.
    r.t.handleUnphased(0, 30, 1500);
    EXPECT_EQ(r.fired, (std::vector<Dir>{Dir::left, Dir::down}));
}
