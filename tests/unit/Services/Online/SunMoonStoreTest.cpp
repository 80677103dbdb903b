/*
 * Checks the moon phase arithmetic, the decoding of sunrise and sunset answers, and when the store
 * asks for new ones. The arithmetic and the decoder are called directly with fixed dates and
 * hand-built responses. The loading tests go through one fixture, where a refresh sends a real
 * request to a local server and the clock moves only when the test advances it. The place is
 * shared state: it is saved in the defaults under the weather store's key, and a refresh picks up
 * whatever is there at that moment.
 */
#include "Services/Online/SunMoonStore.h"

#include "Platform/Files/UserDefaults.h"
#include "Services/Online/WeatherStore.h"
#include "support/LocalHttpServer.h"
#include "support/ManualWallClock.h"
#include "support/TestEnvironment.h"
#include "support/TestWebClient.h"

#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

const QDateTime kOrigin = QDateTime::fromSecsSinceEpoch(947182440, Qt::UTC);

// The text needs its trailing Z: Qt reads an ISO time without an offset as local time, which would
// make the expected values depend on the machine.
QDateTime utc(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC();
}

WebResponse answer(const QByteArray& body)
{
    WebResponse r;
    r.received = true;
    r.status = 200;
    r.body = body;
    return r;
}

// The zone is put in quotes here, but both lists go in as raw JSON, so a case can pass an empty
// array or one of the wrong type, such as [1].
QByteArray sunBody(const char* zone, const char* sunrises, const char* sunsets)
{
    return QByteArray(R"({"timezone":")") + zone + R"(","daily":{"sunrise":)" + sunrises + R"(,"sunset":)" + sunsets + "}}";
}

// Writes through the weather store's own key and encoder, so these tests also fail if the two
// stores stop agreeing on the saved form.
void savePlace(UserDefaults& defaults, const QString& name, double lat, double lon)
{
    defaults.setData(WeatherStore::kPlaceKey, WeatherStore::encodePlace(WeatherStore::Place{name, {}, {}, lat, lon}));
}

// Members are built in this order and destroyed in reverse, so the store goes before the defaults,
// client and clock it was given.
struct SunFixture {
    ScopedDefaults defaults;
    LocalHttpServer server;
    ManualWallClock clock{QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC)};
    WebClient web{testWebOptions()};
    SunMoonStore store{defaults, web, clock};

    SunFixture()
    {
        // The store already exists when its service is pointed at the local server, so the address
        // has to be looked up after construction, not in it.
        server.useFor("forecast", defaults);
        server.setFixture("/v1/forecast", "web/forecast/sun-tokyo.json");
    }
    // A running total since the fixture was made, so the expected numbers in a test grow by one
    // with each load.
    int loads() const { return server.requestCount("/v1/forecast"); }
    // Refreshes and waits until the load it started (if any) has been answered and handled. A
    // refresh that starts no load asks nothing: the server's count tells it at once.
    void refreshAndSettle()
    {
        store.refresh();
        // A failed ASSERT leaves only this helper, not the calling test, whose later checks still
        // run.
        ASSERT_TRUE(waitUntil([&] { return !store.isLoading(); }, 20000)) << "the load never finished";
    }
};

} // namespace

// Age is the fraction of a cycle since the origin, and the lit part follows (1 - cos(2π · age)) /
// 2: 0 at age 0, 1 at age 0.5.
TEST(MoonPhase, AgeNameAndLitFraction)
{
    struct Case {
        const char* what;
        QDateTime date;
        double age;
        const char* name;
        double lit;
    };
    // A date before the origin must wrap into the range from 0 to 1 instead of going negative: one
    // day before gives 1 - 0.0338632 = 0.9661368. The 1.0336 day case lands at 0.0350010, just
    // past the end of New Moon.
    const Case cases[] = {
        {"origin", kOrigin, 0, "New Moon", 0},
        {"one day after", kOrigin.addSecs(86400), 0.0338632, "New Moon", 0.0112750},
        {"one day before", kOrigin.addSecs(-86400), 0.9661368, "New Moon", 0.0112750},
        {"1.0336 days after", kOrigin.addMSecs(qint64(1.0336 * 86400000)), 0.0350010, "Waxing Crescent", 0.0120423},
        {"7.3826 days after", kOrigin.addMSecs(qint64(7.3826 * 86400000)), 0.2499984, "First Quarter", 0.4999950},
        {"14.765294 days after", kOrigin.addMSecs(qint64(14.765294 * 86400000)), 0.5, "Full Moon", 1.0},
        {"2026-12-14", utc("2026-12-14T00:00:00Z"), 0.1542194, "Waxing Crescent", 0.2169334},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(MoonPhase::age(c.date), c.age, 1e-6);
        EXPECT_EQ(MoonPhase::name(c.date), c.name);
        EXPECT_NEAR(MoonPhase::litFraction(c.date), c.lit, 1e-6);
    }
    // Published phases of recent years.
    const std::pair<const char*, const char*> published[] = {
        {"2024-01-25T17:54:00Z", "Full Moon"},
        {"2024-04-08T18:21:00Z", "New Moon"},
        {"2024-12-22T22:18:00Z", "Last Quarter"},
        {"2025-03-06T16:32:00Z", "First Quarter"},
    };
    for (const auto& [date, name] : published)
        EXPECT_EQ(MoonPhase::name(utc(date)), name) << date;

    // Each bound belongs to the phase that starts there: 0.0349 is still New Moon, 0.035 is
    // already Waxing Crescent. New Moon holds both ends of the cycle, so it returns at 0.965.
    const std::pair<double, const char*> bounds[] = {
        {0.0349, "New Moon"}, {0.035, "Waxing Crescent"}, {0.215, "First Quarter"}, {0.285, "Waxing Gibbous"},
        {0.465, "Full Moon"}, {0.535, "Waning Gibbous"}, {0.715, "Last Quarter"}, {0.785, "Waning Crescent"},
        {0.9649, "Waning Crescent"}, {0.965, "New Moon"},
    };
    for (const auto& [age, name] : bounds)
        EXPECT_EQ(MoonPhase::nameForAge(age), name) << age;
}

TEST(SunMoonStoreRequests, UrlAndDecoding)
{
    // Coordinates keep a decimal part or turn to exponent form, so 10 becomes 10.0 and 0.00001
    // becomes 1e-05.
    EXPECT_EQ(SunMoonStore::requestUrl(QUrl("https://w.example"), {"X", 10, 0.00001}).toString(QUrl::FullyEncoded),
              "https://w.example/v1/forecast?latitude=10.0&longitude=1e-05&daily=sunrise,sunset&timezone=auto&forecast_days=1");

    using Times = SunMoonStore::Times;
    const QTimeZone local("America/Sao_Paulo"); // the user's zone, for answers in a zone unknown here
    struct Case {
        const char* name;
        QByteArray body;
        Times expected;
    };
    // Answers carry local times without an offset, and the zone name turns them into UTC: 04:43 in
    // Berlin's summer is 02:43Z, and 04:25 read in São Paulo is 07:25Z. An empty list leaves just
    // its own time unset, while a list of the wrong type also discards the valid sunrise beside
    // it.
    const Case cases[] = {
        {"fixture, Tokyo", LocalHttpServer::fixture("web/forecast/sun-tokyo.json"),
         Times{utc("2026-06-20T19:25:00Z"), utc("2026-06-21T10:00:00Z")}},
        {"later days ignored", sunBody("Europe/Berlin", R"(["2026-06-21T04:43","2026-06-22T04:43"])", R"(["2026-06-21T21:33"])"),
         Times{utc("2026-06-21T02:43:00Z"), utc("2026-06-21T19:33:00Z")}},
        {"unknown zone reads in the user's zone", sunBody("Mars/Olympus", R"(["2026-06-21T04:25"])", "[]"),
         Times{utc("2026-06-21T07:25:00Z"), std::nullopt}},
        {"no sunrise", sunBody("UTC", "[]", R"(["2026-06-21T20:00"])"), Times{std::nullopt, utc("2026-06-21T20:00:00Z")}},
        {"seconds do not match the pattern", sunBody("UTC", R"(["2026-06-21T04:25:00"])", "[]"), Times{}},
        {"no timezone", R"({"daily":{"sunrise":["2026-06-21T04:25"],"sunset":[]}})", Times{}},
        {"sunset not strings", sunBody("UTC", R"(["2026-06-21T04:25"])", "[1]"), Times{}},
        {"not json", "<html>", Times{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SunMoonStore::decode(answer(c.body), local), c.expected);
    }
    EXPECT_EQ(SunMoonStore::decode(WebResponse{}, local), Times{});
}

// A saved place is taken whole or not at all: without a latitude, Oslo's name and longitude are
// dropped too. A null region does no harm, as this store keeps just the name and coordinates.
TEST(SunMoonStore, SavedPlaceFallsBackToBerlin)
{
    ScopedDefaults defaults;
    using P = SunMoonStore::Place;
    EXPECT_EQ(SunMoonStore::loadPlace(defaults), (P{"Berlin", 52.52, 13.405}));
    defaults.defaults().setData(WeatherStore::kPlaceKey, R"({"name":"Oslo","longitude":10.7})");
    EXPECT_EQ(SunMoonStore::loadPlace(defaults), (P{"Berlin", 52.52, 13.405}));
    defaults.defaults().setData(WeatherStore::kPlaceKey, R"({"name":"Oslo","region":null,"country":"Norway","latitude":59.9,"longitude":10.7})");
    EXPECT_EQ(SunMoonStore::loadPlace(defaults), (P{"Oslo", 59.9, 10.7}));
}

TEST(SunMoonStore, RefreshFollowsAgeAndThePlaceIncludingItsCoordinates)
{
    SunFixture fx;
    fx.refreshAndSettle(); // nothing loaded yet
    EXPECT_EQ(fx.loads(), 1);
    ASSERT_TRUE(fx.store.times().sunrise);
    EXPECT_EQ(fx.store.placeName(), "Berlin");
    EXPECT_TRUE(fx.server.requests()[0].target.startsWith("/v1/forecast?latitude=52.52&longitude=13.405&daily=sunrise,sunset"));

    // Times count as fresh for less than 1800 seconds: at 1799 no request goes out, and one second
    // later the second load does.
    fx.clock.advance(1799);
    fx.refreshAndSettle();
    EXPECT_EQ(fx.loads(), 1);
    fx.clock.advance(1);
    fx.refreshAndSettle();
    EXPECT_EQ(fx.loads(), 2);

    // Another place: loads at once, whatever the age; so does the same name at other coordinates.
    savePlace(fx.defaults.defaults(), "Tokyo", 35.68, 139.69);
    fx.refreshAndSettle();
    EXPECT_EQ(fx.loads(), 3);
    EXPECT_EQ(fx.store.placeName(), "Tokyo");
    // The name alone can't tell that the place moved, so the coordinates have to be compared as
    // well.
    savePlace(fx.defaults.defaults(), "Tokyo", 35.0, 139.0);
    fx.refreshAndSettle();
    EXPECT_EQ(fx.loads(), 4);
    EXPECT_TRUE(fx.server.requests().last().target.startsWith("/v1/forecast?latitude=35.0&longitude=139.0&"));
    fx.refreshAndSettle();
    EXPECT_EQ(fx.loads(), 4);
}

// Times, their stamp and the place name change together, and only on a successful load. Otherwise
// Berlin's times would appear under Lima's name.
TEST(SunMoonStore, AFailedLoadKeepsTimesAndTheirNameTogether)
{
    SunFixture fx;
    fx.refreshAndSettle();
    const auto times = fx.store.times();
    const auto updated = fx.store.updated();
    ASSERT_TRUE(times.sunrise);

    // Status 200 is not enough for success: an answer with neither time counts as a failed load.
    fx.server.setAnswer("/v1/forecast", {200, sunBody("UTC", "[]", "[]")});
    savePlace(fx.defaults.defaults(), "Lima", -12.04, -77.03);
    fx.refreshAndSettle();
    EXPECT_EQ(fx.store.times(), times);
    EXPECT_EQ(fx.store.updated(), updated);
    EXPECT_EQ(fx.store.placeName(), "Berlin"); // the shown times are still Berlin's
    fx.refreshAndSettle();                      // and the new place is asked again
    EXPECT_EQ(fx.loads(), 3);

    fx.server.setFixture("/v1/forecast", "web/forecast/sun-tokyo.json");
    // No time has passed since the first load, so it is the still unloaded place that makes this
    // refresh ask.
    fx.refreshAndSettle();
    EXPECT_EQ(fx.store.placeName(), "Lima");
}

TEST(SunMoonStore, WithoutTimesTheAskedPlaceShowsAtOnce)
{
    SunFixture fx;
    fx.server.setAnswer("/v1/forecast", {500, "{}"});
    savePlace(fx.defaults.defaults(), "Quito", -0.22, -78.5);
    fx.store.refresh();
    // Checked before the answer can be handled: with no older times to mislabel, the name changes
    // within refresh itself.
    EXPECT_EQ(fx.store.placeName(), "Quito");
    ASSERT_TRUE(waitUntil([&] { return !fx.store.isLoading(); }, 20000));
    EXPECT_FALSE(fx.store.updated());
    fx.refreshAndSettle(); // never loaded: every refresh asks again
    EXPECT_EQ(fx.loads(), 2);
}
