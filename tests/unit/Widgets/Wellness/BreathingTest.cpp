/*
 * Drives the breathing state machine, and the tile that shows it, with a scheduler moved by hand,
 * so phases that last seconds pass at once. The machine tests start an exercise, advance the
 * scheduler and compare phase, cycle count, circle and animation with fixed values. The view tests
 * draw the tile at a given size and then look at its tap areas or its recorded texts. A pattern
 * has to be set before the start, because a running machine ignores the change.
 */
#include "Widgets/Wellness/BreathingWidget.h"
#include "support/Fakes.h"
#include "support/TextRecorder.h"

#include <gtest/gtest.h>

namespace {

// The phase label and cycle count once a second over `seconds` seconds.
QStringList run(ManualScheduler& clock, BreathingMachine& m, int seconds)
{
    // Each sample is taken before the clock moves, so entry s is the state s seconds after the
    // call. A phase of 4 s therefore fills exactly four entries (0 to 3), and the next phase shows
    // from entry 4 on.
    QStringList out;
    for (int s = 0; s < seconds; ++s) {
        out << BreathingMachine::phaseLabel(m.phase()) + "#" + QString::number(m.cycleCount());
        clock.advance(1);
    }
    return out;
}

// With one sample a second, n is the length in seconds of the phase that the label stands for.
QStringList repeat(const QString& label, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << label;
    return out;
}

} // namespace

TEST(BreathingMachine, PatternsRunTheirPhasesAndCountCycles)
{
    // The expected lists run past the end of the first cycle to pin the moment the count goes up:
    // with the next inhale, not before. Calm takes 4 + 6 = 10 s, so entries 10 to 13 carry "#1";
    // box turns at 16 s and fourSevenEight at 19 s.
    struct Case {
        BreathPattern pattern;
        QStringList expected;
    };
    const Case cases[] = {
        {BreathPattern::calm, repeat("Breathe In#0", 4) + repeat("Breathe Out#0", 6) + repeat("Breathe In#1", 4)},
        {BreathPattern::box, repeat("Breathe In#0", 4) + repeat("Hold#0", 4) + repeat("Breathe Out#0", 4) +
                                 repeat("Hold Out#0", 4) + repeat("Breathe In#1", 2)},
        {BreathPattern::fourSevenEight,
         repeat("Breathe In#0", 4) + repeat("Hold#0", 7) + repeat("Breathe Out#0", 8) + repeat("Breathe In#1", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(BreathingMachine::patternName(c.pattern).toStdString());
        ManualScheduler clock;
        BreathingMachine m(clock);
        m.setPattern(c.pattern);
        m.toggleBreathing();
        EXPECT_EQ(run(clock, m, int(c.expected.size())), c.expected);
        EXPECT_EQ(clock.pending(), 1); // one phase timer at a time
    }
}

TEST(BreathingMachine, PhaseTargetsAndAnimations)
{
    using Curve = BreathAnimation::Curve;
    ManualScheduler clock;
    BreathingMachine m(clock);
    m.setPattern(BreathPattern::fourSevenEight);
    m.toggleBreathing();
    // The inhale animation lasts as long as its phase, 4 s in one run; the exhale below does the
    // same with 8 s.
    EXPECT_EQ(m.circle(), (BreathCircle{1.0, 0.85, 12}));
    EXPECT_EQ(m.animation(), (BreathAnimation{Curve::easeInOut, 4, 1, false}));
    clock.advance(4);
    EXPECT_EQ(m.circle(), (BreathCircle{1.0, 0.9, 15}));
    // The hold pulses instead: 8 repeats of 0.8 s take 6.4 s and so end within the 7 s phase,
    // where a ninth would overrun it at 7.2 s.
    EXPECT_EQ(m.animation(), (BreathAnimation{Curve::easeInOut, 0.8, 8, true}));
    clock.advance(7);
    EXPECT_EQ(m.circle(), (BreathCircle{0.35, 0.4, 3}));
    EXPECT_EQ(m.animation().duration, 8);

    ManualScheduler boxClock;
    BreathingMachine box(boxClock);
    box.setPattern(BreathPattern::box);
    box.toggleBreathing();
    boxClock.advance(4);
    // The box hold is 4 s long, which five repeats of 0.8 s fill exactly.
    EXPECT_EQ(box.animation().repeats, 5);
    // From 4 s to 12 s in one step: the hold ends at 8 s and the exhale at 12 s, so two phase
    // timers have to fire within this single advance, the second one armed by the first.
    boxClock.advance(8);
    EXPECT_EQ(box.phase(), BreathPhase::holdOut);
    EXPECT_EQ(box.circle(), (BreathCircle{0.35, 0.3, 1}));
    EXPECT_EQ(box.animation(), (BreathAnimation{Curve::easeInOut, 0.6, 1, false}));
}

TEST(BreathingMachine, StopCancelsThePhaseAndPatternsChangeOnlyWhileIdle)
{
    ManualScheduler clock;
    BreathingMachine m(clock);
    m.toggleBreathing();
    m.setPattern(BreathPattern::box); // ignored while running
    // Calm is also what a new machine starts with, as no pattern was accepted before this check.
    EXPECT_EQ(m.pattern(), BreathPattern::calm);
    // A calm cycle is 10 s, so 12 s is two seconds into the second inhale, with one cycle counted.
    clock.advance(12); // into the second cycle
    EXPECT_EQ(m.cycleCount(), 1);
    EXPECT_TRUE(m.arcTurning());
    m.toggleBreathing();
    EXPECT_FALSE(m.isActive());
    EXPECT_FALSE(m.arcTurning());
    EXPECT_EQ(m.phase(), BreathPhase::idle);
    EXPECT_EQ(m.circle(), BreathCircle{});
    EXPECT_EQ(m.animation(), (BreathAnimation{BreathAnimation::Curve::easeOut, 0.6, 1, false}));
    // Stopping must take the phase timer off the scheduler. One left behind would fire during the
    // 30 s below and pull the idle machine into a phase again.
    EXPECT_EQ(clock.pending(), 0);
    EXPECT_EQ(m.cycleCount(), 1); // kept until the next start
    clock.advance(30);
    EXPECT_EQ(m.phase(), BreathPhase::idle);
    m.setPattern(BreathPattern::box);
    m.toggleBreathing();
    EXPECT_EQ(m.pattern(), BreathPattern::box);
    // The start clears the count, not the stop, so the last result stays readable while idle.
    EXPECT_EQ(m.cycleCount(), 0);
}

TEST(BreathingView, SizesOutsideTheListDrawTheLargeLayout)
{
    ManualScheduler scheduler;
    TileContext env;
    env.scheduler = &scheduler;
    // Tall and huge are not among the sizes the registry allows for breathing; they must give the
    // same five tap areas as large.
    for (WidgetSize size : {WidgetSize::large, WidgetSize::tall, WidgetSize::huge}) {
        BreathingView view(env, size, WidgetInstance{});
        view.resize(156, 156);
        QImage image(view.size(), QImage::Format_ARGB32);
        view.render(&image);
        EXPECT_EQ(view.taps().count(), 5) << toString(size).toStdString(); // three chips, circle, button
    }
}

// The running wide tile (its content on the grid: 140 × 54) shows its phase, pattern and cycle
// whole, for every pattern and also once the cycle count has two digits, each line inside the tile.
TEST(BreathingView, RunningWideTileShowsItsTextsWhole)
{
    ManualScheduler scheduler;
    TileContext env;
    env.scheduler = &scheduler;
    for (BreathPattern pattern : {BreathPattern::calm, BreathPattern::box, BreathPattern::fourSevenEight}) {
        BreathingView view(env, WidgetSize::wide, WidgetInstance{});
        view.resize(140, 54);
        // This has to come before the start, or each pass would show the default pattern.
        view.machine().setPattern(pattern);
        view.machine().toggleBreathing();
        for (int cycle : {1, 12}) {
            // The tile's text counts from 1 and cycleCount() from 0. Cycle 1 needs no step; for
            // cycle 12 the loop runs until the count is 11, which for calm is 110 s. Both checks
            // thus fall in an inhale. The loop ends only because the machine is running: an idle
            // one would never raise the count.
            while (view.machine().cycleCount() + 1 < cycle)
                scheduler.advance(1);
            const auto texts = TextRecorder::texts(view);
            const std::string where = BreathingMachine::patternName(pattern).toStdString() + " cycle " + std::to_string(cycle);
            for (const QString& expected : {BreathingMachine::phaseLabel(view.machine().phase()),
                                            BreathingMachine::patternName(pattern), QStringLiteral("Cycle %1").arg(cycle)})
                EXPECT_TRUE(TextRecorder::showsWhole(texts, expected, view.size()))
                    << where << ": " << expected.toStdString() << " in " << TextRecorder::describe(texts, view.size()).toStdString();
            for (const TextRecorder::Text& t : texts)
                EXPECT_TRUE(QRectF(view.rect()).contains(t.box)) << where << ": " << t.text.toStdString();
        }
    }
}
