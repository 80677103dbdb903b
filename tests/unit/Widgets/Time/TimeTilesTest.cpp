#include "Platform/Files/UserDefaults.h"
#include "Services/Core/AppSettings.h"
#include "Services/Time/CountdownStore.h"
#include "Services/Time/StopwatchStore.h"
#include "Services/Time/TimerStore.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Time/ClockWidget.h"
#include "Widgets/Time/CountdownDate.h"
#include "Widgets/Time/CountdownWidget.h"
#include "Widgets/Time/PomodoroCycles.h"
#include "Widgets/Time/PomodoroWidget.h"
#include "Widgets/Time/StopwatchWidget.h"
#include "Widgets/Kit/TickCoordinator.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Time/TimeContext.h"
#include "Widgets/Time/TimeTileParts.h"
#include "Widgets/Time/TimerWidget.h"
#include "Widgets/Grid/WidgetRegistry.h"
#include "Widgets/Time/DayProgressWidget.h"
#include "Widgets/Time/WorldClockWidget.h"
#include "support/FakeSoundPlayer.h"
#include "support/LocalHttpServer.h"
#include "support/ManualWallClock.h"
#include "support/PaintRecorder.h"
#include "support/Stillness.h"
#include "support/TextRecorder.h"
#include "Widgets/Grid/GridMetrics.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The shared stores of the time tiles over a manual wall clock.
struct TimeTiles : ::testing::Test {
    ScopedDefaults defaults;
    ManualWallClock clock;
    FakeSoundPlayer sound;
    QTemporaryDir themeFolder;
    ThemeStore theme{defaults, themeFolder.filePath(QStringLiteral("theme.json"))};
    TickCoordinator ticker{clock};
    AppSettings settings{defaults};
    TimerStore timer{clock, sound};
    StopwatchStore stopwatch{clock};
    CountdownStore countdown{defaults.defaults(), clock};

    TimeContext timeStores;
    TileContext env()
    {
        TileContext e;
        e.themeStore = &theme;
        e.tickCoordinator = &ticker;
        e.appSettings = &settings;
        timeStores.timer = &timer;
        timeStores.stopwatch = &stopwatch;
        timeStores.countdown = &countdown;
        e.time = &timeStores;
        e.clock = &clock;
        e.soundPlayer = &sound;
        return e;
    }

    static WidgetInstance instance(const char* kind, WidgetSize size)
    {
        WidgetInstance i;
        i.id = QUuid::createUuid();
        i.kind = QString::fromLatin1(kind);
        i.size = size;
        return i;
    }

    template <typename View>
    static void show(View& view, QSize size)
    {
        view.resize(size);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
    }
};

} // namespace

TEST_F(TimeTiles, RegistryRowsCarryTheKindsAndSizes)
{
    using S = WidgetSize;
    const struct Row {
        const char* kind;
        std::vector<S> sizes;
        S defaultSize;
        bool settings;
    } rows[] = {
        {"timer", {S::small, S::wide}, S::wide, false},
        {"stopwatch", {S::small, S::wide, S::large}, S::wide, false},
        {"countdown", {S::small, S::wide, S::large, S::tall}, S::wide, false},
        {"day_progress", {S::small, S::wide, S::large, S::banner, S::wideTall}, S::wide, false},
        {"worldclock", {S::wide, S::large, S::tall, S::huge}, S::wide, false},
        {"pomodoro", {S::wide, S::large}, S::large, true},
    };
    for (const Row& r : rows) {
        const auto def = WidgetRegistry::definition(QString::fromLatin1(r.kind));
        ASSERT_TRUE(def && def->makeView) << r.kind;
        EXPECT_EQ(def->metadata.allowedSizes, r.sizes) << r.kind;
        EXPECT_EQ(def->metadata.defaultSize, r.defaultSize) << r.kind;
        EXPECT_EQ(def->metadata.hasSettings, r.settings) << r.kind;
        EXPECT_EQ(def->hasSettingsView(), r.settings) << r.kind;
    }
}

TEST_F(TimeTiles, TimerButtonsDriveTheStore)
{
    TimerView view(env(), WidgetSize::wide, instance("timer", WidgetSize::wide));
    show(view, QSize(140, 54));
    ASSERT_EQ(view.presetButtons().size(), 3u);
    EXPECT_EQ(view.timeText(), "00:00");
    EXPECT_EQ(view.playPauseButton()->symbol(), "play.fill");

    QTest::mouseClick(view.playPauseButton(), Qt::LeftButton); // idle: 25 minutes
    EXPECT_EQ(view.timeText(), "25:00");
    EXPECT_EQ(view.playPauseButton()->symbol(), "pause.fill");
    clock.advance(200.4);
    QTest::mouseClick(view.playPauseButton(), Qt::LeftButton); // pause
    EXPECT_DOUBLE_EQ(timer.pausedRemaining(), 1299.6);
    EXPECT_EQ(view.timeText(), "21:40");
    QTest::mouseClick(view.presetButtons()[1], Qt::LeftButton); // 15m discards the pause
    EXPECT_EQ(timer.remaining(clock.now()), 900);
    QTest::mouseClick(view.resetButton(), Qt::LeftButton);
    EXPECT_FALSE(timer.isRunning());
    EXPECT_EQ(view.timeText(), "00:00");
    clock.advance(2000);
    QCoreApplication::processEvents();
    EXPECT_TRUE(sound.played.isEmpty()); // no bell at the old end

    // Every button stays inside the tile.
    for (QWidget* b : view.findChildren<QAbstractButton*>())
        EXPECT_TRUE(view.rect().contains(b->geometry())) << b->geometry().x() << "," << b->geometry().y() << " " << b->width() << "x" << b->height();
    TimerView small(env(), WidgetSize::small, instance("timer", WidgetSize::small));
    EXPECT_TRUE(small.presetButtons().empty());
}

TEST_F(TimeTiles, StopwatchRedrawsOnlyWhileRunningAndShown)
{
    StopwatchView preview(env(), WidgetSize::wide, std::nullopt);
    show(preview, QSize(140, 54));
    stopwatch.toggle();
    EXPECT_FALSE(preview.redrawing()); // a gallery preview starts nothing
    stopwatch.toggle();

    StopwatchView view(env(), WidgetSize::wide, instance("stopwatch", WidgetSize::wide));
    show(view, QSize(140, 54));
    EXPECT_FALSE(view.redrawing());
    QTest::mouseClick(view.startStopButton(), Qt::LeftButton);
    EXPECT_TRUE(view.redrawing());
    clock.advance(1.234);
    EXPECT_EQ(view.elapsedText(), "00:01.23");
    view.hide();
    EXPECT_FALSE(view.redrawing());
    view.show();
    EXPECT_TRUE(view.redrawing());
    QTest::mouseClick(view.startStopButton(), Qt::LeftButton);
    EXPECT_FALSE(view.redrawing());
    QTest::mouseClick(view.startStopButton(), Qt::LeftButton);
    clock.advance(0.5);
    EXPECT_EQ(view.elapsedText(), "00:01.73");
    // Reset while running stops it.
    QTest::mouseClick(view.resetButton(), Qt::LeftButton);
    EXPECT_FALSE(stopwatch.running());
    EXPECT_FALSE(view.redrawing());
    EXPECT_EQ(view.elapsedText(), "00:00.00");
    EXPECT_EQ(view.startStopButton()->symbol(), "play.fill");
}

TEST_F(TimeTiles, RunningStopwatchRepaintsItsDigitsOnlyWhenTheyChange)
{
    StopwatchView view(env(), WidgetSize::wide, instance("stopwatch", WidgetSize::wide));
    view.resize(140, 54);
    view.show();
    stopwatch.toggle(); // through the store: no button press is left to repaint
    ASSERT_TRUE(view.redrawing());
    ASSERT_TRUE(waitUntil([&] { return view.framesPassed() >= 1; }));
    QCoreApplication::sendPostedEvents(); // the first frame's repaint, if it asked for one

    // What the next frames repaint, seen from inside the tile: frames pass while the manual clock
    // stands still, and whatever they asked to repaint is painted before looking.
    PaintRecorder recorder(&view);
    const int before = view.framesPassed();
    ASSERT_TRUE(waitUntil([&] { return view.framesPassed() >= before + 4; }));
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(recorder.painted.isEmpty()) << "repainted with the same hundredths shown";

    clock.advance(0.37);
    ASSERT_TRUE(waitUntil([&] { return !recorder.painted.isEmpty(); }, 20000)) << "the new hundredths were not drawn";
    const QRect digits = view.digitsRect();
    EXPECT_TRUE(digits.contains(recorder.painted.boundingRect())) << "repainted beyond the digits";
    EXPECT_LT(digits.width(), view.width());
    EXPECT_FALSE(digits.intersects(view.startStopButton()->geometry()));
}

TEST_F(TimeTiles, ATickThatChangesNothingDrawnPaintsNothing)
{
    // The shared tick comes every second; the day's progress, the sun's place and a world clock's
    // rows move far more slowly, so a tick at the same time repaints none of them.
    const std::pair<const char*, WidgetSize> kinds[] = {
        {"day_progress", WidgetSize::wide}, {"sunmoon", WidgetSize::large}, {"worldclock", WidgetSize::large}};
    for (const auto& [kind, size] : kinds) {
        std::unique_ptr<QWidget> view(
            WidgetRegistry::definition(QString::fromLatin1(kind))->makeView(env(), size, instance(kind, size), nullptr));
        ASSERT_NE(view, nullptr) << kind;
        view->resize(size == WidgetSize::wide ? QSize(140, 54) : QSize(140, 140));
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get())) << kind;
        ASSERT_TRUE(settle({view.get()})) << kind;
        PaintRecorder recorder(view.get());
        for (int i = 0; i < 3; ++i) {
            emit ticker.nowChanged();
            ASSERT_TRUE(settle({view.get()})) << kind;
        }
        EXPECT_TRUE(recorder.painted.isEmpty()) << kind << " repainted on a tick that moved nothing";
    }
}

TEST_F(TimeTiles, DayProgressFollowsTheDayTheZoneAndTheFirstWeekday)
{
    // The tile keeps the periods it worked out; a new day, another zone or another first weekday
    // must each give the fractions worked out afresh.
    struct LocaleBack {
        QLocale before;
        ~LocaleBack() { QLocale::setDefault(before); }
    } localeBack;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // weeks start on Monday
    // Tuesday 10 March 2026, noon UTC.
    clock.set(QDateTime(QDate(2026, 3, 10), QTime(12, 0), QTimeZone::utc()));
    DayProgressView view(env(), WidgetSize::wide, instance("day_progress", WidgetSize::wide));
    using TimeTexts::Period;
    auto at = [&](Period period) { return view.progress(period, clock.now()); };

    EXPECT_NEAR(at(Period::day), 0.5, 1e-9);
    EXPECT_NEAR(at(Period::weekOfYear), 1.5 / 7, 1e-9);
    EXPECT_NEAR(at(Period::month), 9.5 / 31, 1e-9);

    clock.set(QDateTime(QDate(2026, 3, 11), QTime(0, 0, 1), QTimeZone::utc()));
    EXPECT_NEAR(at(Period::day), 1.0 / 86400, 1e-9) << "the day before was kept";

    clock.setTimeZone(QTimeZone(6 * 3600)); // 06:00:01 local
    EXPECT_NEAR(at(Period::day), 0.25 + 1.0 / 86400, 1e-9) << "the zone before was kept";

    clock.setTimeZone(QTimeZone::utc());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); // weeks start on Sunday
    EXPECT_NEAR(at(Period::weekOfYear), (3.0 + 1.0 / 86400) / 7, 1e-9) << "the first weekday before was kept";
}

TEST_F(TimeTiles, WorldClockRowsZonesAndDaylight)
{
    const std::pair<WidgetSize, int> rows[] = {
        {WidgetSize::wide, 2}, {WidgetSize::tall, 3}, {WidgetSize::large, 4}, {WidgetSize::huge, 4}};
    for (const auto& [size, n] : rows) {
        WorldClockView view(env(), size, instance("worldclock", size));
        EXPECT_EQ(view.timeTexts().size(), n);
    }
    const QTimeZone london("Europe/London");
    const struct {
        QTime time;
        bool day;
    } hours[] = {{QTime(5, 59), false}, {QTime(6, 0), true}, {QTime(18, 59), true}, {QTime(19, 0), false}};
    for (const auto& h : hours)
        EXPECT_EQ(WorldClockWidget::isDay(QDateTime(QDate(2026, 12, 14), h.time, london), london), h.day)
            << h.time.toString().toStdString();
    // An id the system does not know has no zone of its own (the row shows the local zone).
    EXPECT_FALSE(WorldClockWidget::zone(QByteArray("Mars/Olympus_Mons")));
    settings.setClock24h(false);
    EXPECT_EQ(settings.hourMinute(QDateTime(QDate(2026, 12, 14), QTime(21, 5), london), london), "9:05");
}

TEST_F(TimeTiles, CountdownEditorWritesTheStoreAtOnce)
{
    countdown.setTarget(ticker.now().addSecs(86400 + 2 * 3600 + 3 * 60 + 20));
    CountdownView view(env(), WidgetSize::wide, instance("countdown", WidgetSize::wide));
    show(view, QSize(140, 54));
    EXPECT_EQ(view.remaining(), (TimeTexts::CountdownLeft{1, 2, 3, false}));
    EXPECT_EQ(view.daysText(), "1");

    // The pencil and a double click open the same editor; typing sets and saves the title.
    for (int round = 0; round < 2; ++round) {
        if (round == 0)
            QTest::mouseClick(view.editButton(), Qt::LeftButton);
        else
            QTest::mouseDClick(&view, Qt::LeftButton, {}, QPoint(20, 30));
        ASSERT_TRUE(view.editing()) << round;
        QLineEdit* field = view.editor()->titleField();
        field->selectAll();
        QTest::keyClicks(field, round == 0 ? "Launch" : "Trip");
        EXPECT_EQ(countdown.title(), round == 0 ? "Launch" : "Trip");
        EXPECT_EQ(defaults.defaults().stringForKey(CountdownStore::kTitleKey), countdown.title());
        QTest::mouseClick(view.editor()->doneButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_FALSE(view.editing()) << round;
    }

    // The picker sets the target.
    view.setEditing(true);
    // Its fields are the wall time in the clock's zone.
    const QDateTime newTarget(QDate(2030, 5, 1), QTime(9, 30), clock.timeZone());
    view.editor()->datePicker()->setDateTime(QDateTime(QDate(2030, 5, 1), QTime(9, 30), Qt::UTC));
    EXPECT_EQ(countdown.target(), newTarget);
    EXPECT_EQ(defaults.defaults().numberForKey(CountdownStore::kTargetKey), newTarget.toMSecsSinceEpoch() / 1000.0);

    // A target equal to now is reached.
    countdown.setTarget(ticker.now());
    EXPECT_TRUE(view.remaining().past);

    // A tile that goes takes its open editor off the screen at once, before any event loop runs:
    // a popup left shown would take the next click made anywhere.
    view.setEditing(false);
    {
        CountdownView going(env(), WidgetSize::wide, instance("countdown", WidgetSize::wide));
        show(going, QSize(140, 54));
        going.setEditing(true);
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    }
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(TimeTiles, PomodoroWideHasNoResetAndTheSettingsSideWritesOnce)
{
    PomodoroView wide(env(), WidgetSize::wide, instance("pomodoro", WidgetSize::wide));
    EXPECT_EQ(wide.resetButton(), nullptr);
    PomodoroView large(env(), WidgetSize::large, instance("pomodoro", WidgetSize::large));
    ASSERT_NE(large.resetButton(), nullptr);
    QTest::mouseClick(large.playPauseButton(), Qt::LeftButton);
    EXPECT_TRUE(large.cycle().isRunning());
    EXPECT_TRUE(large.cycle().stepTimerActive());
    EXPECT_EQ(large.playPauseButton()->symbol(), "pause.fill");
    QTest::mouseClick(large.skipButton(), Qt::LeftButton);
    EXPECT_EQ(large.cycle().mode(), PomodoroCycle::Mode::shortBreak);
    EXPECT_FALSE(large.cycle().stepTimerActive());

    std::vector<WidgetInstance> commits;
    WidgetInstance stored = instance("pomodoro", WidgetSize::large);
    stored.settings = std::map<QString, QString>{{"focus", "49.5"}};
    PomodoroSettingsView side(env(), stored, [&](const WidgetInstance& i) { commits.push_back(i); });
    EXPECT_EQ(side.focusPicker()->currentText(), "25m"); // whole numbers only
    EXPECT_EQ(side.breakPicker()->currentText(), "5m");
    side.focusPicker()->setCurrentIndex(2);
    emit side.focusPicker()->activated(2);
    ASSERT_EQ(commits.size(), 1u);
    EXPECT_EQ(commits[0].settings, (std::map<QString, QString>{{"focus", "50"}}));
}

// The tile counts the lengths its instance stores, from the first phase on and through skips, at
// both sizes. A length written while the tile shows leaves the phase on screen as it is and
// applies from the next skip; a tile built anew (after a collapse) starts with it.
TEST_F(TimeTiles, PomodoroTileCountsItsStoredLengths)
{
    using Map = std::map<QString, QString>;
    struct Case {
        const char* name;
        WidgetSize size;
        std::optional<Map> settings;
        QString focus, pause;
    };
    const Case cases[] = {
        {"no settings", WidgetSize::large, std::nullopt, "25:00", "05:00"},
        {"focus 50", WidgetSize::large, Map{{"focus", "50"}}, "50:00", "05:00"},
        {"focus 10, break 15", WidgetSize::wide, Map{{"focus", "10"}, {"break", "15"}}, "10:00", "15:00"},
        {"focus 15, break 10", WidgetSize::large, Map{{"focus", "15"}, {"break", "10"}}, "15:00", "10:00"},
        {"no picker's choice", WidgetSize::wide, Map{{"focus", "30"}, {"break", "7.5"}}, "30:00", "07:30"},
    };
    const QSize frame(300, 160);
    const auto shown = [](PomodoroView& view) {
        QStringList drawn;
        for (const TextRecorder::Text& t : TextRecorder::texts(view))
            drawn << t.text;
        return drawn;
    };
    for (const Case& c : cases) {
        WidgetInstance stored = instance("pomodoro", c.size);
        stored.settings = c.settings;
        PomodoroView view(env(), c.size, stored);
        show(view, frame);
        EXPECT_TRUE(shown(view).contains(c.focus)) << c.name << ": " << shown(view).join(", ").toStdString();
        QTest::mouseClick(view.skipButton(), Qt::LeftButton);
        EXPECT_TRUE(shown(view).contains(c.pause)) << c.name << ": " << shown(view).join(", ").toStdString();
        QTest::mouseClick(view.skipButton(), Qt::LeftButton);
        EXPECT_TRUE(shown(view).contains(c.focus)) << c.name << ": " << shown(view).join(", ").toStdString();
    }

    // The settings side writes 50 and 15 while a tile with the defaults shows.
    for (WidgetSize size : {WidgetSize::wide, WidgetSize::large}) {
        const WidgetInstance bare = instance("pomodoro", size);
        PomodoroView view(env(), size, bare);
        show(view, frame);
        QTest::mouseClick(view.playPauseButton(), Qt::LeftButton);
        WidgetInstance edited = bare;
        edited.settings = Map{{"focus", "50"}, {"break", "15"}};
        view.setInstance(edited);
        EXPECT_TRUE(view.cycle().isRunning()) << toString(size).toStdString();
        EXPECT_EQ(view.cycle().totalDuration(), 1500) << toString(size).toStdString();
        QTest::mouseClick(view.skipButton(), Qt::LeftButton);
        EXPECT_TRUE(shown(view).contains("15:00")) << toString(size).toStdString();
        QTest::mouseClick(view.skipButton(), Qt::LeftButton);
        EXPECT_TRUE(shown(view).contains("50:00")) << toString(size).toStdString();
        PomodoroView rebuilt(env(), size, edited);
        show(rebuilt, frame);
        EXPECT_TRUE(shown(rebuilt).contains("50:00")) << toString(size).toStdString();
    }
}

// A placed tile's cycle outlives its view, as the panel lets go of the tiles of pages it does not
// show: a view built again for the instance shows the phase running on and the phases done;
// another instance, or one taken off the grid, starts afresh.
TEST_F(TimeTiles, ARunningPomodoroOutlivesItsTile)
{
    PomodoroCycles kept(clock, &sound);
    TileContext context = env();
    TimeContext stores = timeStores;
    stores.pomodoros = &kept;
    context.time = &stores;
    const WidgetInstance placed = instance("pomodoro", WidgetSize::large);
    {
        PomodoroView view(context, WidgetSize::large, placed);
        QTest::mouseClick(view.skipButton(), Qt::LeftButton); // a focus phase done
        QTest::mouseClick(view.skipButton(), Qt::LeftButton);
        QTest::mouseClick(view.playPauseButton(), Qt::LeftButton);
        ASSERT_TRUE(view.cycle().isRunning());
    }
    clock.advance(60);
    PomodoroView again(context, WidgetSize::large, placed);
    again.cycle().updateTime();
    EXPECT_TRUE(again.cycle().isRunning());
    EXPECT_EQ(again.cycle().completedSessions(), 1);
    EXPECT_EQ(again.cycle().formatTime(), "24:00");
    EXPECT_EQ(again.playPauseButton()->symbol(), "pause.fill");

    PomodoroView other(context, WidgetSize::large, instance("pomodoro", WidgetSize::large));
    EXPECT_FALSE(other.cycle().isRunning());

    kept.keepOnly({});
    PomodoroView removed(context, WidgetSize::large, placed);
    EXPECT_FALSE(removed.cycle().isRunning());
    EXPECT_EQ(removed.cycle().completedSessions(), 0);
}

TEST_F(TimeTiles, ReachedCountdownShowsItsWholeDateOnTheWideTile)
{
    // Once reached, the word takes most of a wide tile's width: the date must still show whole,
    // inside the tile, on lines no wider than where they stand.
    countdown.setTarget(ticker.now().addSecs(-3600));
    const QString whole = CountdownDate::format(countdown.target(), clock.timeZone());
    for (const QSize size : {QSize(140, 54), QSize(156, 58)}) {
        CountdownView view(env(), WidgetSize::wide, instance("countdown", WidgetSize::wide));
        show(view, size);
        ASSERT_TRUE(view.remaining().past);
        view.grab();
        const CountdownView::PaintedDate& date = view.paintedDate();
        EXPECT_EQ(date.text.lines.join(' ').toStdString(), whole.toStdString()) << size.width();
        EXPECT_TRUE(QRectF(view.rect()).contains(date.rect)) << size.width();
        for (const QString& line : date.text.lines)
            EXPECT_LE(QFontMetricsF(date.text.font).horizontalAdvance(line), date.rect.width()) << line.toStdString();
    }
}

// The countdown keeps its texts laid out: a paint with the same count, counting or reached, lays
// none of them out again, also into a picture at twice the scale.
TEST_F(TimeTiles, CountdownPaintsWithTheSameTextsLayNoneOutAgain)
{
    countdown.setTitle(QStringLiteral("A title longer than the tile"));
    for (const qint64 seconds : {qint64(3 * 86400 + 7200), qint64(-3600)}) {
        countdown.setTarget(ticker.now().addSecs(seconds));
        for (WidgetSize size : CountdownWidget::metadata().allowedSizes) {
            const QSize box = size == WidgetSize::small ? QSize(58, 58)
                              : size == WidgetSize::wide ? QSize(140, 54)
                              : size == WidgetSize::tall ? QSize(58, 140)
                                                         : QSize(140, 140);
            CountdownView view(env(), size, instance("countdown", size));
            show(view, box);
            view.grab();
            const quint64 before = TileText::layoutCount();
            view.grab();
            QImage picture(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(2);
            view.render(&picture);
            EXPECT_EQ(TileText::layoutCount(), before) << toString(size).toStdString() << " " << seconds;
        }
    }
}

// Local time on the tiles is the wall clock's zone, not the process's: at 22:05 UTC on Sunday the
// 13th a clock in Tokyo shows Monday the 14th, 07:05, and a countdown to the next midnight there
// has 16 h 55 min to go.
TEST_F(TimeTiles, FollowTheWallClocksZone)
{
    const QTimeZone tokyo("Asia/Tokyo");
    clock.setTimeZone(tokyo);
    clock.set(QDateTime(QDate(2026, 12, 13), QTime(22, 5), Qt::UTC));
    ticker.setActive(true); // publishes the new time
    ticker.setActive(false);
    settings.setClock24h(true);
    countdown.setTarget(QDateTime(QDate(2026, 12, 15), QTime(0, 0), tokyo));

    ClockWidgetView view(env(), WidgetSize::wide, instance("clock", WidgetSize::wide));
    show(view, QSize(140, 54));
    EXPECT_EQ(view.face().time, "07:05");
    EXPECT_EQ(view.face().date, ClockWidget::dateLine(QDateTime(QDate(2026, 12, 14), QTime(12, 0), tokyo), tokyo));
    EXPECT_NE(view.face().date, ClockWidget::dateLine(clock.now(), QTimeZone::utc())) << "Sunday in UTC";

    CountdownView counting(env(), WidgetSize::wide, instance("countdown", WidgetSize::wide));
    EXPECT_EQ(counting.remaining(), (TimeTexts::CountdownLeft{0, 16, 55, false}));
}

// Every size of the world clock names its cities whole.
TEST_F(TimeTiles, WorldClockNamesEveryCityWhole)
{
    for (WidgetSize size : WorldClockWidget::metadata().allowedSizes) {
        WorldClockView view(env(), size, instance("worldclock", size));
        view.resize((GridMetrics::tileSize(size) - QSizeF(20, 20)).toSize());
        const auto texts = TextRecorder::texts(view);
        for (int i = 0; i < WorldClockWidget::rows(size); ++i) {
            const QString city = WorldClockWidget::cities()[size_t(i)].label;
            EXPECT_TRUE(TextRecorder::showsWhole(texts, city, view.size()))
                << toString(size).toStdString() << " " << city.toStdString() << ": "
                << TextRecorder::describe(texts, view.size()).toStdString();
        }
    }
}
