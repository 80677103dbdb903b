/*
 * Covers the digital clock from its stored options to its settings file. The static functions of
 * ClockWidget turn a time, a zone, a size and the preferences into a ClockFace, and the view tests
 * compare what the widget shows with that same result. The last tests follow a choice in
 * ClockSettingsView through its commit callback into GridStore and the JSON file, and back into a
 * new view. Time comes from manual clocks and preferences from scoped defaults, so no result
 * depends on the real time of day.
 */
#include "Widgets/Time/ClockWidget.h"

#include "Services/Core/AppSettings.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Grid/GridStore.h"
#include "Widgets/Kit/TickCoordinator.h"
#include "support/TestEnvironment.h"
#include "support/ManualWallClock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFontMetricsF>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QEventLoop>
#include <QTimer>
#include <QComboBox>
#include <gtest/gtest.h>

namespace {

// Keeps apart an instance without a settings map (nullopt, the default) and one with an empty map,
// a difference that matters to ClockSettingsView::writes. Each call makes a new id, so two calls
// never give the same instance.
WidgetInstance clockInstance(std::optional<std::map<QString, QString>> settings = std::nullopt)
{
    WidgetInstance i;
    i.id = QUuid::createUuid();
    i.kind = QStringLiteral("clock");
    i.size = WidgetSize::wide;
    i.settings = std::move(settings);
    return i;
}

// 21:05:09 local time on a Friday.
// The faces below are read in UTC, the zone of a manual wall clock that names none.
const QTimeZone utc = QTimeZone::utc();

// An evening hour makes the 12-hour and 24-hour texts differ, and the single-digit minute and
// second show whether they are padded with a zero.
QDateTime evening()
{
    return QDateTime(QDate(2024, 3, 15), QTime(21, 5, 9), Qt::UTC);
}

} // namespace

TEST(ClockWidget, DescriptorOffersFourSizesAndASettingsSide)
{
    const WidgetMetadata m = ClockWidget::metadata();
    EXPECT_EQ(m.kind, QStringLiteral("clock"));
    EXPECT_EQ(m.displayName, QStringLiteral("Clock"));
    EXPECT_EQ(m.allowedSizes,
              (std::vector<WidgetSize>{WidgetSize::small, WidgetSize::wide, WidgetSize::banner, WidgetSize::wideTall}));
    EXPECT_EQ(m.defaultSize, WidgetSize::wide);
    EXPECT_TRUE(m.hasSettings);
    EXPECT_TRUE(ClockWidget::definition().hasSettingsView());
}

TEST(ClockWidget, OptionsFallBackToDefaultsAndCompareExactly)
{
    using Map = std::map<QString, QString>;
    // Keys and values must match exactly, including case. "Mono" is what the picker shows while
    // "monospaced" is what is stored, so a label in the map counts as unknown and gives the
    // default, just as the key "Font" is not "font".
    const struct Case {
        const char* what;
        std::optional<WidgetInstance> instance;
        Fonts::Design design;
        ClockColorStyle style;
    } cases[] = {
        {"no instance", std::nullopt, Fonts::Design::rounded, ClockColorStyle::gradient},
        {"no map", clockInstance(), Fonts::Design::rounded, ClockColorStyle::gradient},
        {"empty map", clockInstance(Map{}), Fonts::Design::rounded, ClockColorStyle::gradient},
        {"named values", clockInstance(Map{{"font", "serif"}, {"style", "solid"}}), Fonts::Design::serif,
         ClockColorStyle::solid},
        {"monospaced, monochrome", clockInstance(Map{{"font", "monospaced"}, {"style", "monochrome"}}),
         Fonts::Design::monospaced, ClockColorStyle::monochrome},
        {"picker labels are not values", clockInstance(Map{{"font", "Mono"}, {"style", "Solid"}}),
         Fonts::Design::rounded, ClockColorStyle::gradient},
        {"other keys", clockInstance(Map{{"Font", "serif"}, {"colorMode", "solid"}}), Fonts::Design::rounded,
         ClockColorStyle::gradient},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClockWidget::designFont(c.instance), c.design) << c.what;
        EXPECT_EQ(ClockWidget::colorStyle(c.instance), c.style) << c.what;
    }
    // The raw option text has the same fallback whether the instance or only the key is absent.
    EXPECT_EQ(ClockWidget::option(std::nullopt, QStringLiteral("font")), QStringLiteral("rounded"));
    EXPECT_EQ(ClockWidget::option(clockInstance(Map{}), QStringLiteral("style")), QStringLiteral("gradient"));
}

TEST(ClockWidget, DigitSizeBySize)
{
    // The table includes tall, large and huge, which the descriptor does not offer. They get the
    // same 28 points as wide.
    const std::pair<WidgetSize, double> cases[] = {
        {WidgetSize::small, 20}, {WidgetSize::tall, 28},   {WidgetSize::wide, 28},    {WidgetSize::large, 28},
        {WidgetSize::banner, 34}, {WidgetSize::wideTall, 34}, {WidgetSize::huge, 28},
    };
    for (const auto& [size, points] : cases)
        EXPECT_EQ(ClockWidget::digitSize(size), points) << toString(size).toStdString();
}

TEST(ClockWidget, FaceFollowsSizeAndPreferences)
{
    ScopedDefaults defaults;
    // No preference is set before the first face is built, so that face also fixes the defaults:
    // 24-hour time with seconds.
    AppSettings settings{defaults};
    const QDateTime at = evening();

    // 24-hour clock with seconds: no marker is built at all.
    ClockFace wide = ClockWidget::face(at, utc, WidgetSize::wide, &settings);
    EXPECT_EQ(wide.time, QStringLiteral("21:05"));
    EXPECT_EQ(wide.seconds, QStringLiteral("09"));
    EXPECT_FALSE(wide.meridiem.has_value());
    // Checked with ASSERT because the next line dereferences the optional.
    ASSERT_TRUE(wide.date.has_value());
    EXPECT_EQ(*wide.date, ClockWidget::dateLine(at, utc));

    // 12-hour clock: "9:05", then the seconds and the locale's PM symbol.
    settings.setClock24h(false);
    wide = ClockWidget::face(at, utc, WidgetSize::wide, &settings);
    EXPECT_EQ(wide.time, QStringLiteral("9:05"));
    EXPECT_EQ(wide.seconds, QStringLiteral("09"));
    ASSERT_TRUE(wide.meridiem.has_value());
    // The symbol depends on the locale, so it is compared with what AppSettings returns and not
    // with a literal. The comparison with 09:05:09, twelve hours earlier, then rules out a symbol
    // that is the same all day.
    EXPECT_EQ(*wide.meridiem, settings.meridiem(at, utc));
    EXPECT_FALSE(wide.meridiem->isEmpty());
    EXPECT_NE(*wide.meridiem, settings.meridiem(at.addSecs(-12 * 3600), utc)) << "PM and AM alike";

    // A small tile shows hours and minutes only, whatever the preferences.
    const ClockFace small = ClockWidget::face(at, utc, WidgetSize::small, &settings);
    // The size takes away seconds, marker and date, but the 12-hour preference still shapes the
    // digits: "9:05", not "21:05".
    EXPECT_EQ(small, (ClockFace{QStringLiteral("9:05"), std::nullopt, std::nullopt, std::nullopt}));

    settings.setShowSeconds(false);
    // Turning the seconds off must not take the marker or the date along with them.
    const ClockFace banner = ClockWidget::face(at, utc, WidgetSize::banner, &settings);
    EXPECT_FALSE(banner.seconds.has_value());
    EXPECT_TRUE(banner.meridiem.has_value());
    EXPECT_TRUE(banner.date.has_value());
}

TEST(ClockWidget, DateLineNamesWeekdayDayAndShortMonth)
{
    // The locale supplies the names, while the order of weekday, day and month stays the same:
    // German keeps the pattern with its own words.
    EXPECT_EQ(ClockWidget::dateLine(evening(), utc, QLocale(QLocale::English, QLocale::UnitedStates)),
              QStringLiteral("Friday, 15 Mar"));
    EXPECT_EQ(ClockWidget::dateLine(evening(), utc, QLocale(QLocale::German, QLocale::Germany)),
              QStringLiteral("Freitag, 15 März"));
    // Just before midnight and just after it fall on different days of the zone's calendar.
    EXPECT_EQ(ClockWidget::dateLine(QDateTime(QDate(2024, 3, 15), QTime(23, 59, 59), Qt::UTC), utc, QLocale(QLocale::English)),
              QStringLiteral("Friday, 15 Mar"));
    // Only two seconds after the previous case, yet both the weekday and the day number have to
    // change.
    EXPECT_EQ(ClockWidget::dateLine(QDateTime(QDate(2024, 3, 16), QTime(0, 0, 1), Qt::UTC), utc, QLocale(QLocale::English)),
              QStringLiteral("Saturday, 16 Mar"));
    // An invalid time gives an empty line, not a made-up date.
    EXPECT_TRUE(ClockWidget::dateLine(QDateTime(), utc).isEmpty());
}

TEST(ClockWidgetView, FollowsTheSharedTickAndLaysTheRowOnOneBaseline)
{
    ScopedDefaults defaults;
    AppSettings settings{defaults};
    // The 12-hour clock is chosen so that there is a marker to measure in the layout checks.
    settings.setClock24h(false);
    QTemporaryDir themeFolder;
    ThemeStore theme{defaults, themeFolder.filePath(QStringLiteral("theme.json"))};
    ManualWallClock wallClock;
    TickCoordinator ticker{wallClock};
    TileContext env;
    env.appSettings = &settings;
    env.themeStore = &theme;
    env.tickCoordinator = &ticker;

    ClockWidgetView view(env, WidgetSize::wide, clockInstance());
    view.resize(140, 54);
    // With this attribute show() runs the normal show and layout handling without putting a window
    // on the screen.
    view.setAttribute(Qt::WA_DontShowOnScreen);
    view.show();
    // The expected face is built from ticker.now(), because the view follows the coordinator's
    // time and not the wall clock directly.
    EXPECT_EQ(view.face(), ClockWidget::face(ticker.now(), utc, WidgetSize::wide, &settings));

    // Seconds, marker and digits sit on one baseline; the date line lies below them.
    const double baseline = view.timeRect().top() + QFontMetricsF(view.timeFont()).ascent();
    // These fonts have to match the ones the view draws with. The ascents differ, so the tops of
    // the rectangles differ too; only top plus ascent gives a comparable baseline.
    const QFontMetricsF seconds(Fonts::font(Fonts::Design::rounded, 14, QFont::DemiBold));
    const QFontMetricsF marker(Fonts::system(11, QFont::DemiBold));
    EXPECT_NEAR(view.secondsRect().top() + seconds.ascent(), baseline, 0.01);
    EXPECT_NEAR(view.meridiemRect().top() + marker.ascent(), baseline, 0.01);
    EXPECT_LT(view.timeRect().right(), view.secondsRect().left());
    EXPECT_LT(view.secondsRect().right(), view.meridiemRect().left());
    EXPECT_GT(view.dateRect().top(), baseline);
    // Everything that is drawn stays inside the content rectangle.
    EXPECT_GE(baseline - QFontMetricsF(view.timeFont()).capHeight(), 0);
    // The small excess over the height of 54 allows for fractions in the font metrics.
    EXPECT_LE(view.dateRect().bottom(), 54.01);
    EXPECT_GE(view.timeRect().left(), 0);
    EXPECT_LE(view.meridiemRect().right(), 140);

    // No timer of its own: the shown time moves only with the shared clock.
    ticker.setInterval(0.5);
    ticker.setActive(true);
    const QString first = view.secondsText();
    wallClock.advance(1); // shown at the next tick, not before
    EXPECT_EQ(view.secondsText(), first);
    QElapsedTimer elapsed;
    elapsed.start();
    // Runs the event loop in slices of 50 ms until the text changes, and gives up after 3 s. A
    // working tick ends the wait early, and a missing one becomes a failed check instead of a
    // hang.
    while (view.secondsText() == first && elapsed.elapsed() < 3000)
    {
        QEventLoop loop;
        QTimer::singleShot(50, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_NE(view.secondsText(), first);
    EXPECT_EQ(view.face(), ClockWidget::face(ticker.now(), utc, WidgetSize::wide, &settings));
    // With the coordinator stopped, the new face checked below can only come from the preference
    // change and not from a tick that happens to arrive.
    ticker.setActive(false);

    // A preference change redraws at once.
    settings.setClock24h(true);
    EXPECT_FALSE(view.face().meridiem.has_value());
    EXPECT_EQ(view.timeText(), settings.hourMinute(ticker.now(), utc));
}

// A tile that is kept while its options change (TileView::setInstance) draws at once what a tile
// built with the new options draws: the digits take the new font and the new colour style.
TEST(ClockWidgetView, AKeptTileTakesItsNewFontAndStyleAtOnce)
{
    ScopedDefaults defaults;
    AppSettings settings{defaults};
    QTemporaryDir themeFolder;
    ThemeStore theme{defaults, themeFolder.filePath(QStringLiteral("theme.json"))};
    // The context gets a fixed clock and no tick coordinator, so all pictures show the same time
    // and can differ only by font and style.
    ManualWallClock wallClock(QDateTime(QDate(2026, 3, 13), QTime(21, 5, 9), utc), utc);
    TileContext env;
    env.appSettings = &settings;
    env.themeStore = &theme;
    env.clock = &wallClock;
    // Draws the view into a transparent image without the window background, leaving only what the
    // tile itself paints. QWidget::size() is the size in pixels.
    const auto picture = [](ClockWidgetView& view) {
        QImage image(view.QWidget::size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // Both views go through the same steps and get the same size, otherwise their images could not
    // be compared pixel by pixel.
    const auto shown = [](ClockWidgetView& view) {
        view.resize(140, 54);
        view.setAttribute(Qt::WA_DontShowOnScreen);
        view.show();
    };
    using Map = std::map<QString, QString>;
    // Font alone, both together and style alone, so an update that takes over only one of the two
    // is caught. The failure text names just the first key in map order, which is "font" when both
    // are present.
    for (const Map& changed : {Map{{"font", "serif"}}, Map{{"font", "monospaced"}, {"style", "solid"}},
                               Map{{"style", "monochrome"}}}) {
        const std::string what = (changed.begin()->first + "=" + changed.begin()->second).toStdString();
        WidgetInstance instance = clockInstance();
        ClockWidgetView kept(env, WidgetSize::wide, instance);
        shown(kept);
        const QImage before = picture(kept);
        instance.settings = changed;
        // No event loop runs between this call and the pictures below, so the new options must
        // take effect within setInstance or the render itself.
        kept.setInstance(instance);
        ClockWidgetView built(env, WidgetSize::wide, instance);
        shown(built);
        // Guards the next check: if the new options looked like the old ones, a tile that ignored
        // them would pass as well.
        EXPECT_FALSE(picture(built) == before) << what;
        EXPECT_TRUE(picture(kept) == picture(built)) << what;
    }
}

TEST(ClockSettingsView, WritesCreateTheMapFirstThenSetTheKey)
{
    const WidgetInstance bare = clockInstance();
    // Each element is a complete instance to be stored in turn. An instance without a map first
    // gets an empty one and then the key, which makes two writes; the id must stay the same so
    // that the store updates the same tile.
    const auto first = ClockSettingsView::writes(bare, QStringLiteral("style"), QStringLiteral("monochrome"));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].settings, (std::map<QString, QString>{}));
    EXPECT_EQ(first[1].settings, (std::map<QString, QString>{{"style", "monochrome"}}));
    EXPECT_EQ(first[1].id, bare.id);

    // Starting from the last result, the map already exists, so a single write is enough and the
    // style chosen earlier has to survive it.
    const auto second = ClockSettingsView::writes(first.back(), QStringLiteral("font"), QStringLiteral("monospaced"));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].settings, (std::map<QString, QString>{{"style", "monochrome"}, {"font", "monospaced"}}));
}

TEST(ClockSettingsView, PickersShowTheOptionsAndSaveThemToTheGridFile)
{
    ScopedDefaults defaults;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.json"));
    // The folder is new and the file does not exist yet, so the store begins with its built-in
    // layout.
    GridStore grid(path);
    QTemporaryDir themeFolder;
    ThemeStore theme{defaults, themeFolder.filePath(QStringLiteral("theme.json"))};
    TileContext env;
    env.themeStore = &theme;
    env.gridStore = &grid;
    std::optional<WidgetInstance> clock;
    for (const WidgetInstance& i : grid.layout().instances)
        if (i.kind == QLatin1String("clock"))
            clock = i;
    ASSERT_TRUE(clock.has_value());
    // The commit count further down depends on this: only a clock without a map needs the
    // additional write that creates it.
    ASSERT_FALSE(clock->settings.has_value());

    int commits = 0;
    // The callback counts each write and passes it on to the store, so the test covers the number
    // of writes as well as their result.
    ClockSettingsView view(env, *clock, [&](const WidgetInstance& w) {
        ++commits;
        grid.update(w);
    });
    QComboBox* design = view.designPicker();
    QComboBox* font = view.fontPicker();
    // The design picker edits the "style" key and the font picker the "font" key. Both offer the
    // label "Mono", but at different positions and for different values: "monochrome" at index 2
    // here, "monospaced" at index 1 there. The stored value therefore has to come from the item
    // data, never from the label.
    ASSERT_EQ(design->count(), 3);
    EXPECT_EQ(design->itemText(0), QStringLiteral("Gradient"));
    EXPECT_EQ(design->itemText(2), QStringLiteral("Mono"));
    EXPECT_EQ(design->itemData(2).toString(), QStringLiteral("monochrome"));
    EXPECT_EQ(font->itemText(1), QStringLiteral("Mono"));
    EXPECT_EQ(font->itemData(1).toString(), QStringLiteral("monospaced"));
    EXPECT_EQ(design->currentText(), QStringLiteral("Gradient"));
    EXPECT_EQ(font->currentText(), QStringLiteral("Rounded"));
    EXPECT_EQ(commits, 0) << "showing the values writes nothing";

    // activated is the signal a user's choice sends; changing the index from code does not emit
    // it, so the test emits it directly.
    emit design->activated(1);
    emit font->activated(2);
    // The style takes two writes, an empty map and then the key, and the font takes one. A view
    // that kept working from its original instance would create the map again and make four.
    EXPECT_EQ(commits, 3);

    // The file is read at once, with no event loop in between, so the store must have written it
    // before update() returned.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Ids are compared as parsed UUIDs, so the way they are written in the file does not matter.
    const QJsonArray instances = QJsonDocument::fromJson(file.readAll()).object().value("instances").toArray();
    QJsonObject saved;
    for (const QJsonValue& v : instances)
        if (QUuid::fromString(v.toObject().value("id").toString()) == clock->id)
            saved = v.toObject();
    ASSERT_FALSE(saved.isEmpty());
    // The object is compared as a whole, so a leftover or additional key in the settings fails
    // too.
    EXPECT_EQ(saved.value("settings").toObject(),
              (QJsonObject{{"style", QStringLiteral("solid")}, {"font", QStringLiteral("serif")}}));

    // A view over the stored instance shows the stored choices.
    std::optional<WidgetInstance> stored;
    for (const WidgetInstance& i : grid.layout().instances)
        if (i.id == clock->id)
            stored = i;
    ASSERT_TRUE(stored.has_value());
    // This view gets an empty callback, which is enough because it is only looked at and no choice
    // is made in it.
    ClockSettingsView again(env, *stored, {});
    EXPECT_EQ(again.designPicker()->currentText(), QStringLiteral("Solid"));
    EXPECT_EQ(again.fontPicker()->currentText(), QStringLiteral("Serif"));
}
