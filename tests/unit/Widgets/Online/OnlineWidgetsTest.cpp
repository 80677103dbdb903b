/*
 * Checks the weather, sun and moon, and GitHub status tiles against a local HTTP server, along
 * with the pure functions behind their colours, texts and positions. OnlineFixture joins server,
 * web client, two stores and a manual clock into the environment a tile receives; weather and sun
 * tiles share their store's results, while the GitHub tile is given the web client. Showing a
 * placed tile starts its load and a preview starts none, so the tests show, wait for the answer,
 * then compare texts, request counts or painted pixels. Answers are set on the server before the
 * action that asks for them. Some tests also cover popover focus, form geometry and how often
 * texts are laid out.
 */
#include "Platform/Files/UserDefaults.h"
#include "Services/Online/GitHubRunPoller.h"
#include "Services/Online/SunMoonStore.h"
#include "Services/Online/WeatherStore.h"
#include "Theme/Theme.h"
#include "Widgets/Online/GitHubStatusWidget.h"
#include "Widgets/Kit/NamedColors.h"
#include "Widgets/Online/OnlineContext.h"
#include "Widgets/Online/SunMoonWidget.h"
#include "Widgets/Kit/TickCoordinator.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Grid/WidgetRegistry.h"
#include "Widgets/Online/WeatherWidget.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/TestWebClient.h"
#include "support/FakeFocusWindows.h"
#include "support/ManualWallClock.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

namespace {

// Holding a value marks the tile as placed, with an id of its own; a preview is given
// std::nullopt.
std::optional<WidgetInstance> placed(const char* kind, WidgetSize size)
{
    WidgetInstance instance;
    instance.id = QUuid::createUuid();
    instance.kind = kind;
    instance.size = size;
    return instance;
}

// The position is local to the widget and the global one is derived from it. The release names the
// left button as the one that changed but reports none as held, as a real release does. Both
// events are handled before the function returns.
void click(QWidget* w, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Weather and geocoding answered by a local server, one store, the environment a tile gets.
struct OnlineFixture {
    // Defaults, server and web client are declared ahead of the stores built from them, so they
    // are destroyed after them; the ticker needs the clock and follows it.
    ScopedDefaults defaults;
    LocalHttpServer server;
    WebClient web{testWebOptions()};
    std::unique_ptr<WeatherStore> weather;
    std::unique_ptr<SunMoonStore> sunMoon;
    ManualWallClock wallClock;
    TickCoordinator ticker{wallClock};
    OnlineContext onlineStores;
    TileContext env;

    OnlineFixture()
    {
        // Both stores are built after this, so they never exist without the services being pointed
        // at the local server.
        for (const char* service : {"forecast", "geocoding", "github"})
            server.useFor(service, defaults);
        server.setFixture("/v1/forecast", "web/forecast/berlin.json");
        server.setFixture("/v1/search", "web/geocoding/berlin.json");
        // This store takes a function returning the time, the next one the clock object itself;
        // both follow the same manual clock. The captured this ties the fixture to its place in
        // memory.
        weather = std::make_unique<WeatherStore>(defaults, web, [this] { return wallClock.now(); });
        sunMoon = std::make_unique<SunMoonStore>(defaults, web, wallClock);
        // The environment only borrows addresses, so tiles must be gone before the fixture is. Its
        // clock and keyboard are not set here; tests that depend on them set them before making
        // the tile.
        env.defaults = &defaults.defaults();
        onlineStores.weather = weather.get();
        onlineStores.sunMoon = sunMoon.get();
        onlineStores.web = &web;
        env.online = &onlineStores;
        env.tickCoordinator = &ticker;
    }
};

} // namespace

TEST(WeatherWidget, TintAndWindTexts)
{
    const Theme theme = Theme::defaultTheme();
    struct Case {
        std::optional<int> code;
        QColor tint;
    };
    // Having no conditions and having a code outside the known ones both give the accent colour. 4
    // is such a gap between 3 and 48, and 100 and -1 lie beyond the ends, so the choice cannot be
    // a plain "less than" ladder.
    const Case cases[] = {
        {std::nullopt, theme.accent.color()}, {3, NamedColors::cyan()},   {48, NamedColors::cyan()},
        {1, NamedColors::yellow()},          {62, NamedColors::blue()},   {58, NamedColors::blue()},
        {82, NamedColors::blue()},           {76, NamedColors::white()},  {86, NamedColors::white()},
        {97, NamedColors::purple()},         {100, theme.accent.color()}, {-1, theme.accent.color()},
        {4, theme.accent.color()},
    };
    for (const Case& c : cases) {
        std::optional<WeatherStore::Conditions> conditions;
        // Positional initialization: the fourth member is the code. The others are filler, since
        // only the code varies between the cases.
        if (c.code)
            conditions = WeatherStore::Conditions{0, 0, 0, *c.code, true, 0};
        // The -999 only labels the case without a code in a failure message.
        EXPECT_EQ(weatherIconTint(conditions, theme), c.tint) << (c.code ? *c.code : -999);
    }
    // Halves round away from zero: 12.5 becomes 13 and -2.5 becomes -3, while 12.49 stays at 12.
    const std::pair<double, const char*> winds[] = {{12.5, "13 km/h"}, {12.49, "12 km/h"}, {0, "0 km/h"}, {-2.5, "-3 km/h"}};
    for (const auto& [speed, text] : winds)
        EXPECT_EQ(weatherWindText(speed), text) << speed;
}

TEST(WeatherWidget, APreviewStartsNothingAndAPlacedTileRefreshesWhenShown)
{
    OnlineFixture fx;
    {
        WeatherWidgetView preview(fx.env, WidgetSize::small, std::nullopt);
        preview.resize(58, 58);
        preview.show();
        // A tap that would open the search on a placed small tile must do nothing on a preview.
        click(&preview, {20, 20});
        // Leaves time for a request started by mistake to arrive before the server's list is
        // checked.
        spinEventLoop(100);
        EXPECT_FALSE(preview.isSearchShown());
    }
    EXPECT_TRUE(fx.server.requests().isEmpty());

    for (int round = 0; round < 2; ++round) { // shown twice: the second appearance finds the result fresh
        WeatherWidgetView tile(fx.env, WidgetSize::wide, placed("weather", WidgetSize::wide));
        tile.resize(148, 58);
        tile.show();
        // In the second round this is true at once if nothing was started; the request count below
        // tells whether that was so.
        ASSERT_TRUE(waitUntil([&] { return !fx.weather->loading(); }));
    }
    EXPECT_EQ(fx.server.requestCount("/v1/forecast"), 1);
    EXPECT_TRUE(fx.weather->conditions());
}

TEST(WeatherWidget, KeptTextsAreDrawnAgainWhenTheConditionsArrive)
{
    // The texts are kept as a picture between repaints; a load must still show in them.
    OnlineFixture fx;
    WeatherWidgetView tile(fx.env, WidgetSize::wide, placed("weather", WidgetSize::wide));
    tile.resize(148, 58);
    // The symbol moves by itself, so its part of the tile is left out; otherwise two pictures
    // could differ without any change in the texts.
    const QRect texts(48, 0, 100, 58); // right of the symbol and its glow
    // grab() paints the tile without showing it, so no load has begun and this is the picture
    // without conditions.
    const QImage empty = tile.grab().toImage().copy(texts);
    // Two paintings with nothing changed must agree, or the difference looked for after the load
    // would prove nothing.
    EXPECT_EQ(empty, tile.grab().toImage().copy(texts));
    tile.show();
    ASSERT_TRUE(waitUntil([&] { return fx.weather->conditions().has_value() && !fx.weather->loading(); }));
    const QImage loaded = tile.grab().toImage().copy(texts);
    EXPECT_NE(empty, loaded);
    // The swell moves only the symbol.
    spinEventLoop(300);
    EXPECT_EQ(loaded, tile.grab().toImage().copy(texts));
}

TEST(WeatherWidget, TapsOpenTheSearchOnSmallTilesAndTheButtonOnLargeOnes)
{
    OnlineFixture fx;
    struct Case {
        WidgetSize size;
        QSize pixels;
        bool tapOpens;
    };
    const Case cases[] = {
        {WidgetSize::small, {58, 58}, true},
        {WidgetSize::tall, {58, 144}, true},
        {WidgetSize::wide, {144, 58}, true},
        {WidgetSize::large, {144, 144}, false},
        {WidgetSize::wideTall, {230, 144}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toString(c.size).toStdString());
        WeatherWidgetView tile(fx.env, c.size, placed("weather", c.size));
        tile.resize(c.pixels);
        tile.show();
        // The middle of the tile, which on the two larger sizes lies away from the location button
        // and so must leave the search closed.
        click(&tile, {double(c.pixels.width()) / 2, double(c.pixels.height()) / 2});
        EXPECT_EQ(tile.isSearchShown(), c.tapOpens);
        if (!c.tapOpens) {
            click(&tile, tile.locationButtonRect().center());
            EXPECT_TRUE(tile.isSearchShown());
        }
    }
    // Lets the load started by the tiles end before the fixture, with its server and store, is
    // taken down.
    EXPECT_TRUE(waitUntil([&] { return !fx.weather->loading(); }));
}

TEST(WeatherWidget, SearchPopoverShowsWhatIsGoingOnAndChoosingClosesIt)
{
    OnlineFixture fx;
    WeatherWidgetView tile(fx.env, WidgetSize::wide, placed("weather", WidgetSize::wide));
    tile.resize(144, 58);
    tile.show();
    ASSERT_TRUE(waitUntil([&] { return !fx.weather->loading(); }));

    for (int round = 0; round < 2; ++round) { // faults often show on the second opening
        SCOPED_TRACE(round);
        tile.showSearch();
        ASSERT_TRUE(tile.isSearchShown());
        WeatherSearchView* search = tile.searchPopover()->content();
        QLineEdit* field = search->field();
        EXPECT_TRUE(field->text().isEmpty()); // a fresh field each time it opens
        EXPECT_EQ(search->statusText(), "Type a city");
        // One letter is too short to search for, so the hint stays; the second letter further down
        // is what starts a search.
        field->setText("B");
        EXPECT_EQ(search->statusText(), "Type a city");

        // A well-formed answer without any result list, which has to read as no places found, not
        // as an error or an endless search.
        fx.server.setAnswer("/v1/search", {200, R"({"generationtime_ms":0.4})"});
        field->setText("Bq");
        // The status changes together with the text, before an answer can have come in.
        EXPECT_EQ(search->statusText(), QString::fromUtf8("Searching\u2026"));
        ASSERT_TRUE(waitUntil([&] { return !fx.weather->searching(); }));
        EXPECT_EQ(search->statusText(), "No places found");

        // Swapped before the text changes, because the change is what triggers the next request.
        fx.server.setFixture("/v1/search", "web/geocoding/berlin.json");
        field->setText("Berlin");
        ASSERT_TRUE(waitUntil([&] { return search->hitButtons().size() == 3; }));
        auto* second = qobject_cast<QPushButton*>(search->hitButtons()[1]);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->text(), "Berlin, New Hampshire, United States");
        second->click();
        EXPECT_FALSE(tile.isSearchShown());
        EXPECT_EQ(fx.weather->place().region, QString("New Hampshire"));
        // Choosing a place starts a load and drops the old conditions at once, so the former
        // place's weather never stands under the new name. In the second round the same holds
        // although the chosen place is already the current one.
        EXPECT_TRUE(fx.weather->loading());
        EXPECT_FALSE(fx.weather->conditions());
        ASSERT_TRUE(waitUntil([&] { return !fx.weather->loading(); }));
    }
    // The coordinates are those of the second hit, which shows that the choice, and not just its
    // name, reached the forecast request.
    EXPECT_TRUE(fx.server.requests().last().target.startsWith("/v1/forecast?latitude=44.46867&longitude=-71.18508&"));
}

// The search is a popover as the tiles' editors are: it holds the pointer while it is open, so a
// press anywhere else (the panel's background, the tile itself) closes it, and so does Escape in
// its field. The next tap opens it again, in front and with the keyboard in its field; asked for
// while it is open, the same popover comes to the front and takes the keyboard back.
TEST(WeatherWidget, SearchIsAPopoverClosedByAPressElsewhereAndBroughtBackWhenAskedFor)
{
    OnlineFixture fx;
    FakeKeyboard keyboard;
    fx.env.keyboard = keyboard.focus.get();
    QWidget panel; // the panel's window the tile sits in
    panel.resize(400, 240);
    // Owned by the panel through its parent. Deleting it by hand at the end is allowed, since a
    // deleted child takes itself off its parent's list.
    auto* tile = new WeatherWidgetView(fx.env, WidgetSize::wide, placed("weather", WidgetSize::wide), &panel);
    tile->setGeometry(120, 20, 144, 58);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));

    // The press goes to the popover, which holds the pointer; its release follows once the
    // closing is checked, to the same popover as a real release would go: no button stays down
    // for what comes after (a held button keeps tooltips away and turns moves into drags).
    QPointer<QWidget> pressedOn;
    QPoint pressedAt;
    const auto pressAt = [&](QWidget* popover, QWidget* on, QPoint at) {
        pressedOn = popover;
        // The point is meant in the coordinates of the widget pressed on. It goes through global
        // coordinates into the popover's own, where it falls outside the popover, which is how an
        // open popup sees a press elsewhere.
        pressedAt = popover->mapFromGlobal(on->mapToGlobal(at));
        QTest::mousePress(popover, Qt::LeftButton, {}, pressedAt);
    };
    struct Case {
        const char* what;
        std::function<void(QWidget* popover)> close;
    };
    // The tile covers x 120 to 264 and y 20 to 78 of the panel, so (20, 200) is bare background
    // and (72, 29) in the tile is its middle. Escape involves no press, so pressedOn stays null in
    // that case.
    const Case cases[] = {
        {"a press on the panel", [&](QWidget* popover) { pressAt(popover, &panel, QPoint(20, 200)); }},
        {"a press on the tile", [&](QWidget* popover) { pressAt(popover, tile, QPoint(72, 29)); }},
        {"Escape in the field", [&](QWidget* popover) { QTest::keyClick(popover->focusWidget(), Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        tile->showSearch();
        QWidget* popover = tile->searchPopover();
        ASSERT_TRUE(popover);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(popover));
        EXPECT_EQ(QApplication::activePopupWidget(), popover);
        EXPECT_TRUE(keyboard.focus->isHeld());
        EXPECT_EQ(popover->focusWidget(), tile->searchPopover()->content()->field());
        c.close(popover);
        EXPECT_FALSE(tile->isSearchShown());
        EXPECT_FALSE(keyboard.focus->isHeld());
        // std::exchange clears the pointer while handing it over, so a later case cannot release
        // the same press twice.
        if (pressedOn)
            QTest::mouseRelease(std::exchange(pressedOn, nullptr), Qt::LeftButton, {}, pressedAt);
    }

    tile->showSearch();
    // Watches the popover without owning it, both to compare it with the one shown after the
    // second request and to learn whether it survives the tile.
    const QPointer<WeatherSearchPopover> open = tile->searchPopover();
    ASSERT_TRUE(open);
    QLineEdit* field = open->content()->field();
    // The typed text is a mark: it still being there later shows that the field was neither
    // replaced nor cleared. It also starts a search, which the last line waits for.
    QTest::keyClicks(field, "Ber");
    keyboard.focus->giveBack(); // the keyboard went elsewhere meanwhile
    ASSERT_FALSE(keyboard.focus->isHeld());
    tile->showSearch();
    EXPECT_EQ(tile->searchPopover(), open.data()) << "a second search opened";
    EXPECT_TRUE(tile->isSearchShown());
    EXPECT_TRUE(keyboard.focus->isHeld());
    EXPECT_EQ(open->focusWidget(), field);
    EXPECT_EQ(field->text(), "Ber");
    delete tile; // the tile goes with the panel: its search goes too
    // Accepts a popover that is already destroyed as well as one that is hidden and awaits
    // deletion.
    EXPECT_FALSE(open && open->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !fx.weather->searching() && !fx.weather->loading(); }));
}

TEST(SunMoonWidget, DaylightBarAndMoonTexts)
{
    // Sunrise at 4:00 and sunset 16 hours later, at 20:00 UTC, so eight hours after sunrise is
    // exactly half.
    const QDateTime rise = QDateTime(QDate(2026, 6, 21), QTime(4, 0), Qt::UTC);
    const QDateTime set = rise.addSecs(16 * 3600);
    using Times = SunMoonStore::Times;
    struct Case {
        const char* name;
        Times times;
        QDateTime now;
        double progress;
    };
    // Missing, reversed and equal times give 0; with equal times there would be no span to divide
    // by. Outside the day the value is held at 0 before sunrise and at 1 after sunset.
    const Case cases[] = {
        {"no times", Times{}, rise, 0},
        {"no sunset", Times{rise, std::nullopt}, rise.addSecs(3600), 0},
        {"sunset before sunrise", Times{set, rise}, rise.addSecs(3600), 0},
        {"equal", Times{rise, rise}, rise, 0},
        {"before sunrise", Times{rise, set}, rise.addSecs(-60), 0},
        {"at sunrise", Times{rise, set}, rise, 0},
        {"halfway", Times{rise, set}, rise.addSecs(8 * 3600), 0.5},
        {"at sunset", Times{rise, set}, set, 1},
        {"after sunset", Times{rise, set}, set.addSecs(60), 1},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(SunMoonView::daylightProgress(c.times, c.now), c.progress) << c.name;

    // The sun keeps 6 from both ends: in a width of 200, progress 0 gives 6 and 1 gives 194. Where
    // both margins do not fit, the right one wins, so a width of 10 gives 10 - 6 = 4 for either
    // progress, and a width of 0 gives -6.
    const std::tuple<double, double, double> suns[] = {
        {200, 0, 6}, {200, 1, 194}, {200, 0.5, 100}, {10, 0.5, 4}, {10, 0, 4}, {0, 0, -6},
    };
    for (const auto& [width, progress, x] : suns)
        EXPECT_DOUBLE_EQ(SunMoonView::sunX(width, progress), x) << width << " " << progress;

    // The percentage is cut, not rounded: 99.9999 stays 99, so 100% is not claimed before the moon
    // is full, and 1.13 becomes 1.
    EXPECT_EQ(SunMoonView::moonDetail(0.999999, "Berlin"), QString::fromUtf8("99% lit \u00B7 Berlin"));
    EXPECT_EQ(SunMoonView::litPercent(0.0113), 1);
    EXPECT_EQ(SunMoonView::litPercent(0), 0);
    EXPECT_EQ(SunMoonView::litPercent(1), 100);
}

TEST(SunMoonWidget, APreviewStartsNothingAndAPlacedTileRefreshesWhenShown)
{
    OnlineFixture fx;
    // The sun and moon store asks the same path as the weather store, so the fixture's default
    // answer is replaced before anything is shown.
    fx.server.setFixture("/v1/forecast", "web/forecast/sun-tokyo.json");
    {
        SunMoonView preview(fx.env, WidgetSize::large, std::nullopt);
        preview.resize(144, 144);
        preview.show();
        spinEventLoop(100);
    }
    EXPECT_TRUE(fx.server.requests().isEmpty());
    SunMoonView tile(fx.env, WidgetSize::large, placed("sunmoon", WidgetSize::large));
    tile.resize(144, 144);
    tile.show();
    ASSERT_TRUE(waitUntil([&] { return fx.sunMoon->times().sunrise.has_value(); }));
    EXPECT_EQ(fx.server.requestCount("/v1/forecast"), 1);
}

TEST(GitHubStatusWidget, LoadsOnAppearAndTicksShowsTheRunAndEditsADraft)
{
    OnlineFixture fx;
    fx.server.setFixture("/repos/octo/hello/actions/runs", "web/github/runs-completed-success.json");
    // Stored before the tile is made, so that its first load already has a repository to ask
    // about.
    fx.defaults.defaults().setString(GitHubRunPoller::kRepositoryKey, "octo/hello");
    fx.wallClock.set(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    fx.env.clock = &fx.wallClock;
    GitHubStatusView tile(fx.env, WidgetSize::large, placed("github", WidgetSize::large));
    tile.resize(144, 144);
    EXPECT_EQ(tile.statusText(), "Loading...");
    tile.show();
    fx.ticker.setActive(true); // publishes at once: a second trigger right after appearing
    ASSERT_TRUE(waitUntil([&] { return tile.statusText() == "Success"; }));
    EXPECT_EQ(tile.statusColor(), NamedColors::green());
    EXPECT_TRUE(tile.commitMessage().startsWith("Fix the parser"));
    // Appearing and the ticker's first publication both ask for a load, yet only one request may
    // go out.
    EXPECT_EQ(fx.server.requests().size(), 1);

    // The form: a tick leaves the draft alone, an invalid draft is refused, a valid one is saved.
    tile.openForm();
    tile.field()->setText("octo/other");
    fx.defaults.defaults().setString(GitHubRunPoller::kRepositoryKey, "octo/hello");
    // The clock moves on and a load is asked for directly, standing in for a tick that comes while
    // the form is open.
    fx.wallClock.advance(61);
    tile.loadData();
    EXPECT_EQ(tile.field()->text(), "octo/other");
    // More than an owner and a name, so it is refused: the form stays open, a message appears and
    // the stored repository is left as it was.
    tile.field()->setText("octo/../../user");
    tile.save();
    EXPECT_TRUE(tile.isEditing());
    EXPECT_FALSE(tile.formMessage()->text().isEmpty());
    EXPECT_EQ(fx.defaults.defaults().stringForKey(GitHubRunPoller::kRepositoryKey), "octo/hello");

    // Set before saving, because closing the form with a new repository leads to a load. Status
    // and conclusion alone have to be enough for the tile; the commit fields are absent.
    fx.server.setAnswer("/repos/octo/other/actions/runs", {200, R"({"workflow_runs":[{"status":"completed","conclusion":"failure"}]})"});
    tile.field()->setText("octo/other");
    tile.save();
    EXPECT_FALSE(tile.isEditing());
    EXPECT_EQ(fx.defaults.defaults().stringForKey(GitHubRunPoller::kRepositoryKey), "octo/other");
    ASSERT_TRUE(waitUntil([&] { return tile.statusText() == "Failed"; }));
    EXPECT_EQ(tile.statusColor(), NamedColors::red());
    fx.ticker.setActive(false);
}

// The repository form fits every size: the field, the Done button and the message line stand
// inside the tile and apart from each other.
TEST(GitHubStatusWidget, FormFitsEverySize)
{
    OnlineFixture fx;
    for (const auto& [size, box] : {std::pair{WidgetSize::wide, QSize(140, 54)}, {WidgetSize::large, QSize(140, 140)}}) {
        // Never shown, so no load begins. The form's layout must come from openForm() and the size
        // alone.
        GitHubStatusView tile(fx.env, size, placed("github", size));
        tile.resize(box);
        tile.openForm();
        // Finds the first push button among the descendants; the text is checked next to be sure
        // it is the right one.
        const QPushButton* done = tile.findChild<QPushButton*>();
        ASSERT_NE(done, nullptr);
        ASSERT_EQ(done->text(), "Done");
        // geometry() is relative to a widget's parent, so comparing these with each other and with
        // the tile's rectangle holds as long as all three are direct children of the tile.
        const QRect parts[] = {tile.field()->geometry(), done->geometry(), tile.formMessage()->geometry()};
        for (int i = 0; i < 3; ++i) {
            EXPECT_TRUE(tile.rect().contains(parts[i])) << toString(size).toStdString() << " part " << i;
            // Starting at i + 1 compares each pair once: 0 with 1, 0 with 2, 1 with 2.
            for (int j = i + 1; j < 3; ++j)
                EXPECT_FALSE(parts[i].intersects(parts[j])) << toString(size).toStdString() << " parts " << i << j;
        }
    }
}

// A tile keeps its texts laid out: painting it again with the same texts, also into a picture at
// twice the scale (which draws the weather's kept texts anew), lays none of them out again.
TEST(OnlineTiles, APaintWithTheSameTextsLaysNoneOutAgain)
{
    OnlineFixture fx;
    fx.server.setFixture("/repos/octo/hello/actions/runs", "web/github/runs-completed-success.json");
    fx.defaults.defaults().setString(GitHubRunPoller::kRepositoryKey, "octo/hello");
    fx.wallClock.set(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    fx.env.clock = &fx.wallClock;
    auto weatherLoaded = [&] { return fx.weather->conditions().has_value() && !fx.weather->loading(); };
    auto sunLoaded = [&] { return fx.sunMoon->times().sunrise.has_value(); };
    struct Case {
        const char* kind;
        WidgetSize size;
        QSize box;
        const char* forecast;
        std::function<bool(QWidget*)> loaded;
    };
    // The forecast differs per row because weather and sun tiles ask the same path. The last row's
    // cast is valid only since the registry makes a GitHubStatusView for that kind; a new row
    // needs a condition that fits its own view.
    const Case cases[] = {
        {"weather", WidgetSize::small, {58, 58}, "web/forecast/berlin.json", [&](QWidget*) { return weatherLoaded(); }},
        {"weather", WidgetSize::wide, {148, 58}, "web/forecast/berlin.json", [&](QWidget*) { return weatherLoaded(); }},
        {"weather", WidgetSize::large, {144, 144}, "web/forecast/berlin.json", [&](QWidget*) { return weatherLoaded(); }},
        {"sunmoon", WidgetSize::wide, {148, 58}, "web/forecast/sun-tokyo.json", [&](QWidget*) { return sunLoaded(); }},
        {"sunmoon", WidgetSize::large, {144, 144}, "web/forecast/sun-tokyo.json", [&](QWidget*) { return sunLoaded(); }},
        {"github", WidgetSize::large, {144, 144}, "web/forecast/berlin.json",
         [](QWidget* w) { return static_cast<GitHubStatusView*>(w)->statusText() == "Success"; }},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.kind) + " " + toString(c.size).toStdString();
        fx.server.setFixture("/v1/forecast", c.forecast);
        std::unique_ptr<QWidget> view(
            WidgetRegistry::definition(QString::fromLatin1(c.kind))->makeView(fx.env, c.size, placed(c.kind, c.size), nullptr));
        ASSERT_NE(view, nullptr) << name;
        view->resize(c.box);
        // The view gets its show event, and with it starts loading, without a window appearing on
        // the screen.
        view->setAttribute(Qt::WA_DontShowOnScreen);
        view->show();
        ASSERT_TRUE(waitUntil([&] { return c.loaded(view.get()); }, 20000)) << name;
        // The answers' last effects are handled once two pictures in a row agree.
        QImage first = view->grab().toImage();
        // Each round swaps the newer picture into first, so when two agree, first holds the latest
        // one and can serve as the reference below.
        ASSERT_TRUE(waitUntil(
            [&] {
                spinEventLoop(20);
                QImage next = view->grab().toImage();
                std::swap(first, next);
                return first == next;
            },
            20000))
            << name;
        // The counter is shared by all tiles and keeps running, so only its change from here on
        // says anything.
        const quint64 before = TileText::layoutCount();
        EXPECT_EQ(view->grab().toImage(), first) << name;
        // Twice the pixels with a pixel ratio of 2 keeps the logical size the same: the tile
        // paints the same layout at double scale, which a picture kept at single scale cannot
        // serve.
        QImage picture(view->size() * 2, QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(2);
        picture.fill(Qt::transparent);
        view->render(&picture);
        EXPECT_EQ(TileText::layoutCount(), before) << name;
    }
}

// The pencil is clicked where it is drawn, on every size, with and without the commit message
// lines: the painted pencil lies in editButtonRect(), and a click on its middle opens the form.
TEST(GitHubStatusWidget, ThePencilOpensTheFormWhereItIsDrawn)
{
    OnlineFixture fx;
    fx.server.setFixture("/repos/octo/hello/actions/runs", "web/github/runs-completed-success.json");
    fx.defaults.defaults().setString(GitHubRunPoller::kRepositoryKey, "octo/hello");
    fx.wallClock.set(QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
    fx.env.clock = &fx.wallClock;
    for (const auto& [size, box] : {std::pair{WidgetSize::wide, QSize(140, 54)}, {WidgetSize::large, QSize(140, 140)}}) {
        // The tile is shown only in the second pass. Unshown it never loads, which keeps it in the
        // loading state for as long as the first pass needs.
        for (bool loaded : {false, true}) {
            const std::string where = toString(size).toStdString() + (loaded ? " with the run" : " loading");
            GitHubStatusView tile(fx.env, size, placed("github", size));
            tile.resize(box);
            if (loaded) {
                tile.show();
                ASSERT_TRUE(waitUntil([&] { return tile.statusText() == "Success"; })) << where;
            }
            QImage image(tile.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            tile.render(&image);
            // The topmost drawn run of rows in the column of the pencil is the pencil.
            const QRect pencilColumn(tile.width() - 14, 0, 14, tile.height());
            int top = -1, bottom = -1;
            for (int y = 0; y < image.height(); ++y) {
                bool ink = false;
                // Stops at the first pixel that is clearly painted. The threshold of 40 out of 255
                // passes over faint edge pixels, which would otherwise stretch the run.
                for (int x = pencilColumn.left(); x <= pencilColumn.right() && !ink; ++x)
                    ink = qAlpha(image.pixel(x, y)) > 40;
                if (ink && top < 0)
                    top = y;
                // The first blank row below the ink ends the run, so bottom is exclusive: ink in
                // rows 5 to 14 gives top 5, bottom 15 and a height of 10. Leaving the loop here
                // keeps anything drawn further down out of it.
                if (!ink && top >= 0) {
                    bottom = y;
                    break;
                }
            }
            ASSERT_GE(top, 0) << where;
            const QRectF drawn(pencilColumn.left(), top, pencilColumn.width(), bottom - top);
            EXPECT_TRUE(tile.editButtonRect().contains(drawn)) << where << ": drawn at " << top << ".." << bottom;
            // The click goes to where the pencil was found in the picture, not to the middle of
            // editButtonRect(), so paint and hit area are tested against each other.
            click(&tile, drawn.center());
            EXPECT_TRUE(tile.isEditing()) << where;
            tile.closeForm();
        }
    }
}
