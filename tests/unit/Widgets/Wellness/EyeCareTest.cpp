#include "Theme/AppearanceSettings.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Wellness/EyeCareWidget.h"
#include "support/FakeSoundPlayer.h"
#include "support/ManualWallClock.h"
#include "support/TestEnvironment.h"
#include "support/Fakes.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUuid>
#include <gtest/gtest.h>

namespace {

struct EyeFixture : ::testing::Test {
    QDateTime now = QDateTime(QDate(2026, 3, 9), QTime(9, 0), Qt::UTC);
    int beeps = 0;
    EyeCareSchedule s{[this] { return now; }, [this] { ++beeps; }};

    void pass(double seconds)
    {
        now = now.addMSecs(qint64(seconds * 1000));
        s.tick();
    }
};

// An eye-care tile's surroundings: a theme, a clock and timers moved by hand, a recorded sound and
// the motion setting.
struct EyeCareRig {
    ScopedDefaults defaults;
    QTemporaryDir themeFolder;
    ThemeStore theme{defaults, themeFolder.filePath(QStringLiteral("theme.json"))};
    ManualWallClock clock;
    FakeSoundPlayer sound;
    ManualScheduler scheduler;
    AppearanceSettings appearance;
    TileContext env;
    WidgetInstance instance;

    EyeCareRig()
    {
        env.scheduler = &scheduler;
        env.themeStore = &theme;
        env.clock = &clock;
        env.soundPlayer = &sound;
        env.appearance = &appearance;
        instance.id = QUuid::createUuid();
        instance.kind = "eye_care";
        instance.size = WidgetSize::wide;
    }
};

} // namespace

TEST_F(EyeFixture, WorkThenBreakThenWorkWithOneBeepPerBreak)
{
    EXPECT_EQ(s.statusText(), "Start Tracking");
    EXPECT_DOUBLE_EQ(s.progress(), 1.0);
    s.tick();
    EXPECT_TRUE(s.isIdle());
    s.toggleTracking();
    EXPECT_EQ(s.statusText(), QString::fromUtf8("Working\u2026"));
    EXPECT_EQ(EyeCareSchedule::formatTime(s.shownRemaining()), "20:00");
    EXPECT_EQ(EyeCareSchedule::shortTime(s.shownRemaining()), "20m");
    pass(0.5);
    EXPECT_EQ(EyeCareSchedule::formatTime(s.shownRemaining()), "19:59");
    EXPECT_EQ(EyeCareSchedule::shortTime(s.shownRemaining()), "19m");
    pass(1199.5 - 0.01);
    EXPECT_TRUE(s.isTracking());
    EXPECT_EQ(beeps, 0);
    pass(30); // a late tick starts a full break from here
    EXPECT_TRUE(s.isBreaking());
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(s.statusText(), "Look away!");
    EXPECT_EQ(EyeCareSchedule::formatTime(s.shownRemaining()), "00:20");
    pass(0.5);
    pass(0.5);
    EXPECT_EQ(EyeCareSchedule::shortTime(s.shownRemaining()), "19s");
    EXPECT_EQ(beeps, 1);
    pass(19);
    EXPECT_TRUE(s.isTracking());
    EXPECT_EQ(s.completedBreaks(), 1);
    EXPECT_EQ(EyeCareSchedule::formatTime(s.shownRemaining()), "20:00");
    EXPECT_EQ(beeps, 1); // no sound at the end of a break
}

TEST_F(EyeFixture, SkipCountsAndStopDoesNot)
{
    s.toggleTracking();
    pass(1200);
    ASSERT_TRUE(s.isBreaking());
    s.skipBreak();
    EXPECT_EQ(s.completedBreaks(), 1);
    EXPECT_TRUE(s.isTracking());
    EXPECT_DOUBLE_EQ(s.workTimeRemaining(), 1200);
    pass(1200);
    ASSERT_TRUE(s.isBreaking());
    pass(5);
    s.toggleTracking(); // stop during a break: not counted
    EXPECT_TRUE(s.isIdle());
    EXPECT_EQ(s.completedBreaks(), 1);
    EXPECT_DOUBLE_EQ(s.workTimeRemaining(), 1200);
    EXPECT_DOUBLE_EQ(s.breakTimeRemaining(), 20);
    s.skipBreak(); // offered only on a break
    EXPECT_EQ(s.completedBreaks(), 1);
    EXPECT_EQ(beeps, 2);
}

TEST(EyeCareSchedule, TimeTexts)
{
    struct Case {
        double seconds;
        const char* shortText;
        const char* longText;
    };
    const Case cases[] = {
        {1200, "20m", "20:00"}, {1199.5, "19m", "19:59"}, {60.0, "1m", "01:00"}, {59.5, "59s", "00:59"},
        {20, "20s", "00:20"},   {0.9, "0s", "00:00"},     {-3, "0s", "00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EyeCareSchedule::shortTime(c.seconds), c.shortText) << c.seconds;
        EXPECT_EQ(EyeCareSchedule::formatTime(c.seconds), c.longText) << c.seconds;
    }
}

// The tile keeps time on the wall clock and opens every break, and only the start of a break,
// with the desktop's alert sound.
TEST(EyeCareView, BreaksOpenWithTheAlertSound)
{
    EyeCareRig rig;
    ManualWallClock& clock = rig.clock;
    const FakeSoundPlayer& sound = rig.sound;
    EyeCareView view(rig.env, WidgetSize::wide, rig.instance);
    EyeCareSchedule& s = view.schedule();

    s.toggleTracking();
    clock.advance(1199.5);
    s.tick();
    EXPECT_TRUE(s.isTracking());
    EXPECT_TRUE(sound.played.isEmpty());
    for (int cycle = 1; cycle <= 2; ++cycle) {
        clock.advance(0.5);
        s.tick();
        ASSERT_TRUE(s.isBreaking()) << cycle;
        clock.advance(10);
        s.tick();
        EXPECT_EQ(sound.played, QStringList(cycle, QString::fromLatin1(SoundPlayer::kAlert))) << cycle;
        clock.advance(10);
        s.tick(); // the break ends quietly and the next period starts
        EXPECT_TRUE(s.isTracking()) << cycle;
        clock.advance(1199.5);
        s.tick();
    }
    EXPECT_EQ(sound.played.size(), 2);
}

namespace {

// Counts the paints a widget receives.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        paints += e->type() == QEvent::Paint;
        return false;
    }
};

} // namespace

// The tile repaints as often as what it shows changes: never while idle, once a shown second with
// reduce motion, twice a second while the eye swells.
TEST(EyeCareView, RepaintsOnlyAsOftenAsWhatItShowsChanges)
{
    EyeCareRig rig;

    struct Case {
        bool reduceMotion;
        bool tracking;
        int paintsIn10s;
    };
    for (const Case& c : {Case{true, false, 0}, Case{false, false, 0}, Case{true, true, 10}, Case{false, true, 20}}) {
        SCOPED_TRACE(testing::Message() << "reduce motion " << c.reduceMotion << ", tracking " << c.tracking);
        rig.appearance.setReduceMotion(c.reduceMotion);
        EyeCareView view(rig.env, WidgetSize::wide, rig.instance);
        view.resize(329, 155);
        view.show();
        (void)view.grab(); // lays out the buttons
        if (c.tracking) {
            // The start button, at the right end of the row.
            ASSERT_TRUE(view.taps().tap(QPointF(view.width() - 11, view.height() / 2.0)));
            ASSERT_TRUE(view.schedule().isTracking());
        }
        EXPECT_EQ(view.pulsing(), c.tracking && !c.reduceMotion);
        QCoreApplication::processEvents();
        PaintCounter counter(&view);
        // The wall clock and the timers move together, in steps shorter than the tile's margin
        // after a shown second changes.
        for (int step = 0; step < 1000; ++step) {
            rig.clock.advance(0.01);
            rig.scheduler.advance(0.01);
            QCoreApplication::processEvents();
        }
        EXPECT_NEAR(counter.paints, c.paintsIn10s, 1);
        EXPECT_EQ(view.ticking(), c.tracking) << "an idle routine keeps no timer";
    }
}
