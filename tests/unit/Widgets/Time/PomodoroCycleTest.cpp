/*
 * Takes a Pomodoro cycle through its focus and break phases with a hand-moved clock and a sound
 * player that records what it plays, so no test waits for real time. A test starts a phase,
 * advances the clock and calls updateTime, then looks at the mode, the count, the time left and
 * the sounds. Lengths come from texts in a widget instance's settings, and the last test reads and
 * writes those texts as the pickers do.
 */
#include "Widgets/Time/PomodoroCycle.h"
#include "support/FakeSoundPlayer.h"
#include "support/ManualWallClock.h"

#include <QUuid>
#include <gtest/gtest.h>

using Mode = PomodoroCycle::Mode;

namespace {

// The outer optional stands for having an instance at all, the inner one tells missing settings
// from an empty map. The outer one is filled on every call, so the last test may dereference the
// result.
std::optional<WidgetInstance> withSettings(std::optional<std::map<QString, QString>> settings)
{
    WidgetInstance instance;
    instance.id = QUuid::createUuid();
    instance.kind = "pomodoro";
    instance.size = WidgetSize::large;
    instance.settings = std::move(settings);
    return instance;
}

struct PomodoroFixture : ::testing::Test {
    ManualWallClock clock;
    FakeSoundPlayer sound;

    // Lets a started phase run out: one step after its end.
    static void runOut(PomodoroCycle& cycle, ManualWallClock& clock)
    {
        // togglePlay would pause a phase that is already running, so it is pressed only when the
        // cycle stands still.
        if (!cycle.isRunning())
            cycle.togglePlay();
        clock.advance(cycle.timeRemaining() + 0.5);
        cycle.updateTime();
    }
};

} // namespace

TEST_F(PomodoroFixture, OptionsAreReadAsTheWholeTextInTheCLocale)
{
    struct Case {
        const char* name;
        std::optional<std::map<QString, QString>> settings;
        double work, shortBreak, longBreak;
    };
    // Texts are minutes, expected lengths are seconds: 49.5 gives 2970, and the hexadecimal 0x1p1
    // is 2, so 120. The long break is 1800 at a focus of 50 but 900 at 49.5. Zero and negative
    // breaks are kept as lengths.
    const Case cases[] = {
        {"no settings", std::nullopt, 1500, 300, 900},
        {"empty settings", std::map<QString, QString>{}, 1500, 300, 900},
        {"other keys", std::map<QString, QString>{{"font", "serif"}}, 1500, 300, 900},
        {"focus 50", std::map<QString, QString>{{"focus", "50"}}, 3000, 300, 1800},
        {"decimal", std::map<QString, QString>{{"focus", "49.5"}, {"break", "10"}}, 2970, 600, 900},
        {"exponent and sign", std::map<QString, QString>{{"focus", "+5e1"}, {"break", "0x1p1"}}, 3000, 120, 1800},
        {"letters", std::map<QString, QString>{{"focus", "abc"}, {"break", "5m"}}, 1500, 300, 900},
        {"white space", std::map<QString, QString>{{"focus", " 30"}, {"break", "7 "}}, 1500, 300, 900},
        {"comma", std::map<QString, QString>{{"focus", "30,5"}}, 1500, 300, 900},
        {"empty text", std::map<QString, QString>{{"focus", ""}}, 1500, 300, 900},
        {"zero break", std::map<QString, QString>{{"break", "0"}}, 1500, 0, 900},
        {"negative", std::map<QString, QString>{{"break", "-5"}}, 1500, -300, 900},
        // Lengths no clock can count fall back to the defaults.
        {"infinite", std::map<QString, QString>{{"focus", "inf"}, {"break", "nan"}}, 1500, 300, 900},
        {"huge", std::map<QString, QString>{{"focus", "1e300"}}, 1500, 300, 900},
    };
    for (const Case& c : cases) {
        PomodoroCycle cycle(clock, &sound, withSettings(c.settings));
        EXPECT_EQ(cycle.duration(Mode::work), c.work) << c.name;
        EXPECT_EQ(cycle.duration(Mode::shortBreak), c.shortBreak) << c.name;
        EXPECT_EQ(cycle.duration(Mode::longBreak), c.longBreak) << c.name;
        // The first focus phase follows the option from the start.
        EXPECT_EQ(cycle.timeRemaining(), c.work) << c.name;
        EXPECT_EQ(cycle.totalDuration(), c.work) << c.name;
    }
    PomodoroCycle preview(clock, &sound, std::nullopt);
    EXPECT_EQ(preview.formatTime(), "25:00");
}

TEST_F(PomodoroFixture, FourFocusEndsLeadToALongBreak)
{
    PomodoroCycle cycle(clock, &sound, std::nullopt);
    EXPECT_FALSE(cycle.stepTimerActive()); // nothing runs until play
    const Mode breaks[] = {Mode::shortBreak, Mode::shortBreak, Mode::shortBreak, Mode::longBreak};
    for (int i = 0; i < 4; ++i) {
        runOut(cycle, clock);
        EXPECT_EQ(cycle.mode(), breaks[i]) << i;
        EXPECT_FALSE(cycle.isRunning());
        EXPECT_FALSE(cycle.stepTimerActive());
        EXPECT_EQ(cycle.completedSessions(), i + 1);
        EXPECT_EQ(cycle.timeRemaining(), cycle.duration(breaks[i]));
        EXPECT_EQ(cycle.ringFraction(), 1);
        runOut(cycle, clock); // the break
        EXPECT_EQ(cycle.mode(), Mode::work);
    }
    // Four finished focus phases light no dot, while the skip test sees one dot at five.
    EXPECT_EQ(cycle.litDots(), 0);
    EXPECT_EQ(sound.played.size(), 8);
    EXPECT_EQ(sound.played.front(), "bell");
}

TEST_F(PomodoroFixture, SkipResetAndPauseKeepTheirOwnRules)
{
    PomodoroCycle cycle(clock, &sound, std::nullopt);
    // Skipping focus counts it but never leads to the long break; skipping a break counts nothing.
    for (int i = 0; i < 3; ++i) {
        // The first skip leaves focus, the second leaves the break, so the loop ends in focus with
        // a count of 3.
        cycle.skipSession();
        cycle.skipSession();
    }
    cycle.togglePlay();
    cycle.skipSession(); // the fourth focus phase
    EXPECT_FALSE(cycle.isRunning());
    EXPECT_EQ(cycle.completedSessions(), 4);
    EXPECT_EQ(cycle.mode(), Mode::shortBreak);
    cycle.skipSession();
    EXPECT_EQ(cycle.completedSessions(), 4);
    runOut(cycle, clock); // count 5: a short break again
    EXPECT_EQ(cycle.mode(), Mode::shortBreak);
    EXPECT_EQ(cycle.litDots(), 1);
    EXPECT_EQ(sound.played.size(), 1); // skips are silent

    // Pause keeps the last step's remainder; resume continues from it; reset refills and stops.
    cycle.togglePlay();
    clock.advance(100.2);
    cycle.updateTime();
    // 300 - 100.2 leaves 199.8, and the text cuts the fraction: 03:19, not 03:20.
    EXPECT_DOUBLE_EQ(cycle.timeRemaining(), 199.8);
    EXPECT_EQ(cycle.formatTime(), "03:19");
    EXPECT_NEAR(cycle.ringFraction(), 199.8 / 300, 1e-12);
    // These 0.3 s pass without a step, so pausing must keep 199.8 and not 199.5.
    clock.advance(0.3);
    cycle.togglePlay();
    EXPECT_FALSE(cycle.endDate());
    clock.advance(1000);
    cycle.updateTime();
    EXPECT_DOUBLE_EQ(cycle.timeRemaining(), 199.8);
    cycle.togglePlay();
    // The end is counted from the moment of resuming, 199.8 s on, so the 1000 s spent paused cost
    // nothing.
    EXPECT_EQ(*cycle.endDate(), clock.now().addMSecs(199800));
    cycle.resetTimer();
    EXPECT_FALSE(cycle.isRunning());
    EXPECT_EQ(cycle.mode(), Mode::shortBreak);
    EXPECT_EQ(cycle.timeRemaining(), 300);
}

TEST_F(PomodoroFixture, OddLengthsShowAsTheyAre)
{
    // 61.5 minutes are 3690 s, shown as 61:30 because minutes do not roll over into hours.
    PomodoroCycle cycle(clock, &sound, withSettings(std::map<QString, QString>{{"break", "-5"}, {"focus", "61.5"}}));
    EXPECT_EQ(cycle.formatTime(), "61:30");
    cycle.skipSession();
    EXPECT_EQ(cycle.formatTime(), "-5:00");
    // Time left and length are both -300 here, so a plain division would give a full ring; a
    // length below zero must give 0 instead.
    EXPECT_EQ(cycle.ringFraction(), 0);
    // A started phase of no length ends at the first step, with the sound.
    cycle.togglePlay();
    // runOut does not fit here: with -300 s left it would move the clock back by 299.5 s.
    clock.advance(0.5);
    cycle.updateTime();
    EXPECT_EQ(cycle.mode(), Mode::work);
    EXPECT_EQ(sound.played.size(), 1);
}

TEST(PomodoroSettingsTest, PickersReadWholeNumbersAndWritesKeepOtherKeys)
{
    // The picker takes whole numbers only, so 49.5, a length the cycle itself accepts, reads as
    // the fallback 25. The twenty-digit text is beyond the range of qint64 and falls back too.
    const std::pair<std::optional<QString>, qint64> reads[] = {
        {std::nullopt, 25}, {QString("50"), 50}, {QString("+15"), 15}, {QString("49.5"), 25},
        {QString(" 15"), 25}, {QString("abc"), 25}, {QString("99999999999999999999"), 25},
    };
    for (const auto& [text, minutes] : reads) {
        std::optional<std::map<QString, QString>> settings;
        if (text)
            settings = std::map<QString, QString>{{"focus", *text}};
        EXPECT_EQ(PomodoroCycle::pickerMinutes(withSettings(settings), "focus", 25), minutes)
            << text.value_or("(none)").toStdString();
    }
    WidgetInstance instance = *withSettings(std::nullopt);
    instance = PomodoroCycle::withOption(instance, "focus", 50);
    EXPECT_EQ(instance.settings, (std::map<QString, QString>{{"focus", "50"}}));
    instance = PomodoroCycle::withOption(instance, "break", 10);
    EXPECT_EQ(instance.settings, (std::map<QString, QString>{{"break", "10"}, {"focus", "50"}}));
}
