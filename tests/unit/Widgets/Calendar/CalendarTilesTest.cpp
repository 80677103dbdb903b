/*
 * Tests the calendar, events and reminders tiles, from their registry rows and date arithmetic to
 * clicks and scrolling on live widgets. The fixture wires real stores to one fake source and a
 * wall clock set to 10:00 on 14 December 2026 in Berlin. Requests to the source wait until
 * answerAll, so a test can look at a tile before and after the answer. The usual path is to show a
 * view, paint it, click one of the rectangles it reports, let the source answer, and then check
 * the view and its store.
 */
#include "Platform/Files/UserDefaults.h"
#include "Services/Core/AppSettings.h"
#include "Services/Calendar/CalendarEventsStore.h"
#include "Services/Calendar/RemindersStore.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Calendar/CalendarContext.h"
#include "Widgets/Calendar/CalendarEventsWidget.h"
#include "Widgets/Calendar/CalendarWidget.h"
#include "Widgets/Calendar/RemindersWidget.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TickCoordinator.h"
#include "Widgets/Grid/WidgetRegistry.h"
#include "support/FakeCalendarSource.h"
#include "support/ManualWallClock.h"
#include "support/ScopedLocale.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// The tiles' local time: the wall clock's zone, whatever the process's is.
const QTimeZone berlin("Europe/Berlin");

// Dates are built in the same zone as the fixture's clock. With the process's local zone the day
// an event falls on could shift from one machine to the next.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), berlin);
}

// Members are built in declaration order and destroyed in reverse. The stores take defaults,
// source and clock, so those stand above them and outlive them.
struct CalendarTiles : ::testing::Test {
    ScopedDefaults defaults;
    QTemporaryDir themeFolder;
    ThemeStore theme{defaults, themeFolder.filePath(QStringLiteral("theme.json"))};
    ManualWallClock clock{at(2026, 12, 14, 10), berlin};
    TickCoordinator ticker{clock};
    AppSettings settings{defaults};
    // Shared by both stores and the test, which fills its lists and decides when it answers.
    std::shared_ptr<FakeCalendarSource> source = std::make_shared<FakeCalendarSource>();
    CalendarEventsStore events{defaults, source, clock};
    RemindersStore reminders{defaults, source, clock};

    // Kept as a member because the context returned by env holds its address, which has to stay
    // valid after env has returned.
    CalendarContext calendarStores;
    // Each call returns a new context whose pointers all lead into the fixture, so views built
    // from separate calls still work on the same stores and settings.
    TileContext env()
    {
        TileContext e;
        e.themeStore = &theme;
        e.tickCoordinator = &ticker;
        e.appSettings = &settings;
        e.clock = &clock;
        calendarStores.calendarEvents = &events;
        calendarStores.reminders = &reminders;
        e.calendar = &calendarStores;
        return e;
    }

    // A fresh id per call keeps two tiles of the same kind distinct.
    static WidgetInstance instance(const char* kind, WidgetSize size)
    {
        WidgetInstance i;
        i.id = QUuid::createUuid();
        i.kind = QString::fromLatin1(kind);
        i.size = size;
        return i;
    }

    // The attribute has to be set before show. The widget then gets its show event and counts as
    // visible without a window appearing on the screen.
    static void show(QWidget& view, QSize size)
    {
        view.resize(size);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
    }

    // Runs the view's painting into a throwaway image. The tests do this before they read
    // rectangles such as accessButtonRect and circleRects.
    static void paint(QWidget& view)
    {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, so it is cleared before the view draws over it.
        image.fill(Qt::transparent);
        view.render(&image);
    }
};

} // namespace

TEST_F(CalendarTiles, RegistryRowsCarryTheKindsAndSizes)
{
    using S = WidgetSize;
    const struct Row {
        const char* kind;
        std::vector<S> sizes;
        std::vector<WidgetPermission> permissions;
    } rows[] = {
        {"calendar", {S::wide, S::large, S::huge}, {}},
        {"events", {S::wide, S::large, S::tall, S::wideTall, S::huge}, {WidgetPermission::calendar}},
        {"reminders", {S::wide, S::large, S::tall, S::wideTall, S::huge}, {WidgetPermission::reminders}},
    };
    for (const Row& r : rows) {
        const auto def = WidgetRegistry::definition(QString::fromLatin1(r.kind));
        // Covers both an unknown kind, which gives a null definition, and a row without a view
        // factory, before the definition is dereferenced.
        ASSERT_TRUE(def && def->makeView) << r.kind;
        EXPECT_EQ(def->metadata.allowedSizes, r.sizes) << r.kind;
        EXPECT_EQ(def->metadata.defaultSize, S::large) << r.kind;
        EXPECT_EQ(def->metadata.permissions, r.permissions) << r.kind;
        EXPECT_FALSE(def->hasSettingsView()) << r.kind;
    }
}

// The row count is the leading blanks plus the days, rounded up to whole weeks. March 2026 with
// weeks from Monday has 6 + 31 = 37 cells and so needs 6 rows, while with weeks from Sunday its 0
// + 31 cells fit in 5.
TEST(CalendarMaths, MonthGridLeadingBlanksAndRows)
{
    const struct {
        QDate day;
        Qt::DayOfWeek first;
        int leading, days, rows;
    } rows[] = {
        {QDate(2026, 2, 10), Qt::Sunday, 0, 28, 4},  // begins on the first weekday: four full rows
        {QDate(2026, 2, 10), Qt::Monday, 6, 28, 5},
        {QDate(2026, 9, 1), Qt::Sunday, 2, 30, 5},   // begins on a Tuesday
        {QDate(2026, 9, 1), Qt::Monday, 1, 30, 5},
        {QDate(2026, 3, 31), Qt::Sunday, 0, 31, 5},  // begins on a Sunday
        {QDate(2026, 3, 31), Qt::Monday, 6, 31, 6},  // 31 days from the last weekday: six rows
        {QDate(2028, 2, 29), Qt::Monday, 1, 29, 5},  // leap February
    };
    for (const auto& r : rows) {
        const CalendarMonth m = CalendarMonth::of(r.day, r.first);
        EXPECT_EQ(m.leading, r.leading) << r.day.toString().toStdString() << " first " << r.first;
        EXPECT_EQ(m.daysInMonth, r.days) << r.day.toString().toStdString();
        EXPECT_EQ(m.rows, r.rows) << r.day.toString().toStdString() << " first " << r.first;
        EXPECT_EQ(m.today, r.day.day());
    }
}

TEST(CalendarMaths, HeadersStartOnTheLocalesFirstWeekdayAndTitlesFollowTheLocale)
{
    const struct {
        const char* locale;
        QStringList headers;
        QString title;
    } rows[] = {
        {"en_US", {"S", "M", "T", "W", "T", "F", "S"}, "December 2026"},
        {"de_DE", {"M", "D", "M", "D", "F", "S", "S"}, "Dezember 2026"},
        {"fr_FR", {"L", "M", "M", "J", "V", "S", "D"}, "décembre 2026"},
    };
    for (const auto& r : rows) {
        // Lives for one pass of the loop, so each row runs under its own default locale, which is
        // what QLocale() returns below.
        ScopedLocale locale{QLocale(QString::fromLatin1(r.locale))};
        EXPECT_EQ(CalendarView::weekdayHeaders(QLocale()), r.headers) << r.locale;
        // An empty context and no instance are enough here, as title works from the date and the
        // locale.
        CalendarView view(TileContext{}, WidgetSize::large, std::nullopt);
        EXPECT_EQ(view.title(QDate(2026, 12, 14)), r.title) << r.locale;
    }
}

// 31 December 2026 is a Thursday, so a week from Sunday reaches back four days to the 27th and
// runs on into January.
TEST(CalendarMaths, TheWeekStripRunsFromTheFirstWeekdayAcrossMonths)
{
    const QList<QDate> sunday = CalendarView::weekStrip(QDate(2026, 12, 31), Qt::Sunday);
    ASSERT_EQ(sunday.size(), 7);
    EXPECT_EQ(sunday.first(), QDate(2026, 12, 27));
    EXPECT_EQ(sunday.last(), QDate(2027, 1, 2));
    // The last day of a week that starts on Monday: the strip has to go back six days and not
    // begin a new week here.
    const QList<QDate> monday = CalendarView::weekStrip(QDate(2026, 12, 27), Qt::Monday); // a Sunday
    EXPECT_EQ(monday.first(), QDate(2026, 12, 21));
    EXPECT_EQ(monday.last(), QDate(2026, 12, 27));
}

TEST_F(CalendarTiles, CalendarMarksTodayInBothLayouts)
{
    for (WidgetSize size : {WidgetSize::wide, WidgetSize::large}) {
        CalendarView view(env(), size, instance("calendar", size));
        show(view, size == WidgetSize::wide ? QSize(140, 54) : QSize(140, 140));
        // The wide size shows one week and the large size the month, yet both have to mark the
        // same day.
        EXPECT_EQ(view.showsWeekStrip(), size == WidgetSize::wide);
        paint(view);
        // Read after painting, and compared with the ticker's date and not the machine's, so the
        // result does not depend on when the test runs.
        EXPECT_EQ(view.markedDay(), ticker.now().date());
    }
}

TEST_F(CalendarTiles, EventsTileAsksForAccessThenListsTodaysEvents)
{
    // The source lists the stand-up first, but the store is expected to put the all-day holiday
    // ahead of it, as the two timeLabel checks below show.
    source->events = {{"a", "Stand-up", at(2026, 12, 14, 14, 30), false}, {"b", "Holiday", at(2026, 12, 14), true}};
    settings.setClock24h(false); // the list keeps 24-hour times
    CalendarEventsView view(env(), WidgetSize::wide, instance("events", WidgetSize::wide));
    show(view, QSize(140, 54));
    EXPECT_EQ(source->pendingCount(), 0); // not determined: nothing read on showing
    paint(view);
    ASSERT_EQ(view.content(), CalendarEventsView::Content::prompt);
    ASSERT_FALSE(view.accessButtonRect().isEmpty());
    EXPECT_TRUE(view.rect().toRectF().contains(view.accessButtonRect()));

    // The click asks for access. One answerAll then has to carry the tile from the prompt to the
    // list, covering both the permission and the reading of events.
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.accessButtonRect().center().toPoint());
    source->answerAll();
    EXPECT_EQ(view.content(), CalendarEventsView::Content::list);
    EXPECT_EQ(view.timeLabel(events.events()[0]), "all-day");
    EXPECT_EQ(view.timeLabel(events.events()[1]), "14:30");

    // The next time the tile is shown it reads again; an empty day says so.
    source->events.clear();
    // show does nothing on a widget that is already visible, so the view is hidden first to get a
    // new show event.
    view.hide();
    view.show();
    source->answerAll();
    EXPECT_EQ(view.content(), CalendarEventsView::Content::empty);

    // No instance marks a preview. Access has been granted by now, so the zero count below cannot
    // be put down to a missing permission.
    CalendarEventsView preview(env(), WidgetSize::wide, std::nullopt);
    show(preview, QSize(140, 54));
    EXPECT_EQ(source->pendingCount(), 0); // a gallery preview reads nothing
}

TEST_F(CalendarTiles, EventsListScrollsAndWrapsTitlesOnTheTallSize)
{
    const QString longTitle = "Quarterly planning with the whole design and engineering group";
    for (int i = 0; i < 8; ++i)
        source->events.append({QString::number(i), longTitle, at(2026, 12, 14, 9 + i), false});
    // Records the access beforehand, so the tile goes straight to reading when shown and needs no
    // click on a prompt.
    defaults.defaults().setBool(CalendarEventsStore::kAccessKey, true);
    CalendarEventsView wide(env(), WidgetSize::wide, instance("events", WidgetSize::wide));
    show(wide, QSize(140, 54));
    source->answerAll();
    ASSERT_EQ(events.events().size(), 8);
    // An angle delta of 120 is one notch of an ordinary wheel, and a negative y moves the content
    // towards its end.
    QWheelEvent down(QPointF(70, 27), wide.mapToGlobal(QPointF(70, 27)), QPoint(), QPoint(0, -120), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&wide, &down);
    EXPECT_GT(wide.scrollOffset(), 0);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::sendEvent(&wide, &down);
    // Twenty more notches are ample for eight rows, so this is the furthest offset. One further
    // notch must leave it unchanged.
    const double end = wide.scrollOffset();
    QCoreApplication::sendEvent(&wide, &down);
    EXPECT_EQ(wide.scrollOffset(), end); // stops at the last row

    const QFont font = TileText::font(11);
    // At a width of 54 the long title is cut off at the limit of two lines, while a short word
    // takes one, so the height follows the text up to that limit.
    EXPECT_EQ(CalendarTileParts::wrappedHeight(longTitle, font, 54, 2), 2 * CalendarTileParts::lineHeight(font));
    EXPECT_EQ(CalendarTileParts::wrappedHeight("Lunch", font, 54, 2), CalendarTileParts::lineHeight(font));
}

TEST_F(CalendarTiles, RemindersTileTicksRowsOffAndMarksOverdueDates)
{
    ScopedLocale locale{QLocale(QLocale::English, QLocale::UnitedStates)};
    const QDate today = clock.now().date(); // Monday 14 December 2026, 10:00
    // The due dates lie around the clock's 10:00: earlier today, later today, today without a
    // time, tomorrow, and no date at all.
    source->tasks = {{"past", "Water plants", CalendarDue{today, QTime(9, 0), {}}},
                     {"later", "Call back", CalendarDue{today, QTime(14, 30), {}}},
                     {"day", "Buy milk", CalendarDue{today, std::nullopt, {}}},
                     {"next", "Post", CalendarDue{today.addDays(1), std::nullopt, {}}},
                     {"none", "Someday", std::nullopt}};
    // The reminders tile has to keep 24-hour times too, as the 14:30 row below expects.
    settings.setClock24h(false);
    RemindersView view(env(), WidgetSize::large, instance("reminders", WidgetSize::large));
    show(view, QSize(140, 140));
    paint(view);
    EXPECT_EQ(view.content(), RemindersView::Content::prompt);
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.accessButtonRect().center().toPoint());
    source->answerAll();
    ASSERT_EQ(reminders.reminders().size(), 5);

    // A reminder with a time shows weekday and time, one without shows the date. At 10:00 the
    // 09:00 row is overdue and the 14:30 row is not. A date alone counts from 00:00, so today's is
    // already overdue.
    const struct {
        const char* id;
        const char* due;
        bool overdue;
    } rows[] = {
        {"day", "Mon 14 Dec", true}, // a day without a time is due from its start
        {"past", "Mon 09:00", true},
        {"later", "Mon 14:30", false},
        {"next", "Tue 15 Dec", false},
        {"none", "", false},
    };
    for (const auto& r : rows) {
        const auto& items = reminders.reminders();
        // Rows are looked up by id, so this table does not depend on the order in which the store
        // sorts them.
        const auto it = std::find_if(items.begin(), items.end(), [&](const ReminderItem& i) { return i.id == r.id; });
        ASSERT_NE(it, items.end()) << r.id;
        EXPECT_EQ(view.dueText(*it), r.due) << r.id;
        EXPECT_EQ(RemindersView::isOverdue(*it, clock.now()), r.overdue) << r.id;
    }

    // A press released off the circle (a drag starting) ticks nothing; a click on it completes
    // the row, which leaves when the store has saved it.
    paint(view);
    ASSERT_EQ(view.circleRects().size(), 5);
    QTest::mousePress(&view, Qt::LeftButton, {}, view.circleRects()[0].center().toPoint());
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(100, 120));
    EXPECT_TRUE(source->completed.isEmpty());
    // Copied before the click, because the row at index 0 is a different one once the store has
    // dropped it.
    const QString first = reminders.reminders()[0].id;
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.circleRects()[0].center().toPoint());
    // The source hears of the completion at once, but the list shrinks only after answerAll.
    EXPECT_EQ(source->completed, QStringList{first});
    source->answerAll();
    EXPECT_EQ(reminders.reminders().size(), 4);
    // A second time, on the row that moved up.
    paint(view);
    // Read after the row has left and the tile has been painted again, so index 0 means the same
    // row in the store and in circleRects.
    const QString second = reminders.reminders()[0].id;
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.circleRects()[0].center().toPoint());
    source->answerAll();
    EXPECT_EQ(source->completed, (QStringList{first, second}));
    EXPECT_EQ(reminders.reminders().size(), 3);

    source->tasks.clear();
    view.hide();
    view.show();
    source->answerAll();
    EXPECT_EQ(view.content(), RemindersView::Content::empty);
}
