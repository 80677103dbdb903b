/*
 * Tests the weather store from its request text to its published state, and the table that turns
 * weather codes into symbols and labels. URL building, decoding and place encoding are called
 * directly, with responses made by hand. The cycle and search tests run a whole store against a
 * local server, with answers delayed where two requests must overlap. There the order matters: the
 * server's answer is set before the request it is meant for, and the event loop must run before a
 * result can be seen. Time stands still unless a test moves it.
 */
#include "Services/Online/WeatherStore.h"

#include "Platform/Files/UserDefaults.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/TestWebClient.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <gtest/gtest.h>

namespace {

// For stores that only read their saved settings here.
const RefreshCycle::Clock stoppedClock = [] { return QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC); };

using Place = WeatherStore::Place;
using SearchResult = WeatherStore::SearchResult;

// Stands for a reply that did arrive, whatever its status. A transport failure is built
// separately, with received left false and an error text.
WebResponse answer(int status, const QByteArray& body)
{
    WebResponse r;
    r.received = true;
    r.status = status;
    r.body = body;
    return r;
}

// A store whose forecast and geocoding services are a local server, on a clock the test moves.
struct WeatherFixture {
    ScopedDefaults defaults;
    LocalHttpServer server;
    WebClient web{testWebOptions()};
    // The store gets a function that reads this field, not a copy of it, so assigning a new time
    // here is seen by a store that already exists.
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);

    WeatherFixture()
    {
        server.useFor("forecast", defaults);
        server.useFor("geocoding", defaults);
        // Default answers for both services. A test replaces them with setAnswer or setFixture
        // before it sends the request concerned.
        server.setFixture("/v1/forecast", "web/forecast/berlin.json");
        server.setFixture("/v1/search", "web/geocoding/berlin.json");
    }
    // The clock function captures this fixture, so the fixture must outlive the store. The tests
    // get that by declaring fx first.
    std::unique_ptr<WeatherStore> makeStore()
    {
        return std::make_unique<WeatherStore>(defaults, web, [this] { return now; });
    }
    int forecasts() const { return server.requestCount("/v1/forecast"); }
};

} // namespace

TEST(WeatherStoreRequests, CoordinatesAreWrittenAsTheirShortestRoundTripText)
{
    const std::pair<double, const char*> cases[] = {
        {52.52, "52.52"},     {13.405, "13.405"},   {-0.1278, "-0.1278"}, {10, "10.0"},
        {-180, "-180.0"},     {0.0001, "0.0001"},   {0.00001, "1e-05"},   {-0.000015, "-1.5e-05"},
        {0.1 + 0.2, "0.30000000000000004"},         {1e16, "1e+16"},      {0, "0.0"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(shortestDoubleText(value), text) << value;

    const QUrl base("https://weather.example");
    EXPECT_EQ(WeatherStore::forecastUrl(base, Place{"X", {}, {}, 52.52, -13.405}).toString(QUrl::FullyEncoded),
              "https://weather.example/v1/forecast?latitude=52.52&longitude=-13.405"
              "&current=temperature_2m,is_day,weather_code,wind_speed_10m"
              "&daily=temperature_2m_max,temperature_2m_min&timezone=auto&forecast_days=1");
    // Without a base address the result is an empty URL, not a relative one made of path and
    // query.
    EXPECT_TRUE(WeatherStore::forecastUrl(QUrl(), Place{"X", {}, {}, 1, 2}).isEmpty());
}

// Typed text must stay inside the name parameter. "a&count=100" becomes a%26count%3D100, so the
// count remains 6, and a plus is written %2B because servers commonly read a bare one as a space.
TEST(WeatherStoreRequests, SearchTextIsEncodedSoItCannotChangeTheRequest)
{
    const QUrl base("https://geo.example");
    const std::pair<QString, QString> cases[] = {
        {"Berlin", "name=Berlin&count=6"},
        {"New York", "name=New%20York&count=6"},
        {QString::fromUtf8("Zürich"), "name=Z%C3%BCrich&count=6"},
        {"a&count=100", "name=a%26count%3D100&count=6"},
        {"x+y=z#frag", "name=x%2By%3Dz%23frag&count=6"},
        {"../admin?q", "name=..%2Fadmin%3Fq&count=6"},
    };
    for (const auto& [query, expected] : cases) {
        const QUrl url = WeatherStore::geocodingUrl(base, query);
        const QString text = url.toString(QUrl::FullyEncoded);
        // The prefix pins the encoded name and the suffix pins the fixed parameters after it, so
        // text from the query can't end up behind them as a fragment.
        EXPECT_TRUE(text.startsWith("https://geo.example/v1/search?" + expected)) << text.toStdString();
        EXPECT_TRUE(text.endsWith("&count=6&language=en&format=json"));
    }
}

// An answer gives either complete conditions and code 0, or no conditions with a code and a text.
// Required values of the wrong type are refused, not converted.
TEST(WeatherStoreRequests, ForecastAnswersDecodeStrictly)
{
    const QByteArray good = LocalHttpServer::fixture("web/forecast/berlin.json");
    ASSERT_FALSE(good.isEmpty());
    // Parses the fixture anew on each call, so a change made for one case never reaches the next.
    auto modified = [&](const std::function<void(QJsonObject&)>& change) {
        QJsonObject o = QJsonDocument::fromJson(good).object();
        change(o);
        return QJsonDocument(o).toJson();
    };
    // An undefined value removes the key, which makes the missing field cases.
    auto setCurrent = [&](const char* key, QJsonValue v) {
        return modified([&](QJsonObject& o) {
            QJsonObject c = o["current"].toObject();
            if (v.isUndefined())
                c.remove(key);
            else
                c[key] = v;
            // toObject returned a copy, so the edited object must be put back or the change would
            // be lost.
            o["current"] = c;
        });
    };
    struct Case {
        const char* name;
        WebResponse response;
        std::optional<WeatherStore::Conditions> conditions;
        int code;
        QString description; // prefix
    };
    // With empty daily lists the day's high and low both fall back to the current 3.4. Just the
    // value 1 means day, so 2 gives false. A code of 3.5 is refused instead of cut to 3, as is
    // 1e12, which is too large for a 32-bit integer. The error code is the HTTP status if that is
    // bad, even with a good body, 4864 if a 200 can't be decoded, and -1 if no answer arrived.
    const Case cases[] = {
        {"fixture", answer(200, good), WeatherStore::Conditions{3.4, 5.1, -0.6, 3, false, 12.5}, 0, ""},
        {"empty daily arrays", answer(200, modified([](QJsonObject& o) {
             o["daily"] = QJsonObject{{"temperature_2m_max", QJsonArray()}, {"temperature_2m_min", QJsonArray()}};
         })),
         WeatherStore::Conditions{3.4, 3.4, 3.4, 3, false, 12.5}, 0, ""},
        {"is_day 1", answer(200, setCurrent("is_day", 1)), WeatherStore::Conditions{3.4, 5.1, -0.6, 3, true, 12.5}, 0, ""},
        {"is_day 2", answer(200, setCurrent("is_day", 2)), WeatherStore::Conditions{3.4, 5.1, -0.6, 3, false, 12.5}, 0, ""},
        {"503", answer(503, good), std::nullopt, 503, "Wetterdienst antwortet mit HTTP 503"},
        {"missing wind", answer(200, setCurrent("wind_speed_10m", QJsonValue::Undefined)), std::nullopt, 4864, "The answer could not be read"},
        {"string temperature", answer(200, setCurrent("temperature_2m", "3.4")), std::nullopt, 4864, "The answer could not be read"},
        {"fractional code", answer(200, setCurrent("weather_code", 3.5)), std::nullopt, 4864, "The answer could not be read"},
        {"huge code", answer(200, setCurrent("weather_code", 1e12)), std::nullopt, 4864, "The answer could not be read"},
        {"truncated", answer(200, good.left(good.size() / 2)), std::nullopt, 4864, "The answer is not valid JSON"},
        {"not json", answer(200, "<html>busy</html>"), std::nullopt, 4864, "The answer is not valid JSON"},
        {"array", answer(200, "[1,2]"), std::nullopt, 4864, "The answer is not a JSON object"},
        {"transport", WebResponse{false, 0, {}, "Connection refused"}, std::nullopt, -1, "Connection refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = WeatherStore::decodeForecast(c.response);
        EXPECT_EQ(outcome.conditions, c.conditions);
        EXPECT_EQ(outcome.errorCode, c.code);
        // Every text starts with an empty prefix, so the success cases need their own check that
        // no error text was set.
        if (c.description.isEmpty())
            EXPECT_TRUE(outcome.errorDescription.isEmpty());
        else
            EXPECT_TRUE(outcome.errorDescription.startsWith(c.description)) << outcome.errorDescription.toStdString();
    }
}

// Finding nothing and failing to read the answer both return an empty list. Only the error text
// tells them apart.
TEST(WeatherStoreRequests, GeocodingAnswersDecodeToHitsOrNothing)
{
    const QByteArray good = LocalHttpServer::fixture("web/geocoding/berlin.json");
    QString error;
    const auto hits = WeatherStore::decodeGeocoding(answer(200, good), &error);
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(hits.size(), 3);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(hits[0], (SearchResult{2950159, "Berlin", QString("Land Berlin"), QString("Germany"), 52.52437, 13.41053}));
    // The label joins name, region and country with commas and leaves out a part that is absent.
    EXPECT_EQ(hits[1].label(), "Berlin, New Hampshire, United States");
    EXPECT_EQ(hits[2].label(), "Berlin, Germany"); // no admin1

    struct Case {
        const char* name;
        WebResponse response;
        bool writesError;
    };
    // A missing or null results key and a 404 count as no hits and stay silent. A 200 that is
    // broken JSON, or whose hit lacks its id or has a number for admin1, writes an error.
    const Case failures[] = {
        {"no results key", answer(200, R"({"generationtime_ms":0.5})"), false},
        {"null results", answer(200, R"({"results":null})"), false},
        {"404", answer(404, good), false},
        {"malformed", answer(200, "{\"results\":[{"), true},
        {"id missing", answer(200, R"({"results":[{"name":"A","latitude":1,"longitude":2}]})"), true},
        {"admin1 a number", answer(200, R"({"results":[{"id":1,"name":"A","latitude":1,"longitude":2,"admin1":5}]})"), true},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        // Declared inside the loop so that one case's text can't satisfy the next.
        QString why;
        EXPECT_TRUE(WeatherStore::decodeGeocoding(c.response, &why).isEmpty());
        EXPECT_EQ(!why.isEmpty(), c.writesError);
    }
}

// Name, latitude and longitude are required with their right types, region and country are
// optional. Anything less gives the default place, and the bad value stays saved as it was.
TEST(WeatherStorePlace, SavedPlaceReadsOrFallsBackToBerlin)
{
    struct Case {
        const char* name;
        QVariant saved; // invalid: nothing saved
        Place expected;
    };
    const Place berlin = WeatherStore::defaultPlace();
    // The stored type counts as well: the same valid JSON saved as a string instead of bytes is
    // not read.
    const Case cases[] = {
        {"nothing saved", QVariant(), berlin},
        {"a string, not data", QVariant(QString(R"({"name":"Oslo","latitude":59.9,"longitude":10.7})")), berlin},
        {"no region or country", QVariant(QByteArray(R"({"longitude":10.7,"name":"Oslo","latitude":59.9})")), Place{"Oslo", {}, {}, 59.9, 10.7}},
        {"null region, extra keys", QVariant(QByteArray(R"({"name":"Oslo","region":null,"country":"Norway","latitude":59.9,"longitude":10.7,"x":1})")),
         Place{"Oslo", {}, QString("Norway"), 59.9, 10.7}},
        {"latitude missing", QVariant(QByteArray(R"({"name":"Oslo","longitude":10.7})")), berlin},
        {"latitude a string", QVariant(QByteArray(R"({"name":"Oslo","latitude":"59.9","longitude":10.7})")), berlin},
        {"not json", QVariant(QByteArray("Oslo")), berlin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDefaults defaults;
        // Skipped for the first case so that the key is really absent. The later comparison then
        // expects an invalid value back.
        if (c.saved.isValid())
            defaults.defaults().setObject(WeatherStore::kPlaceKey, c.saved);
        WebClient web{WebClient::Options{}}; // starts nothing: these stores send no request
        WeatherStore store{defaults, web, stoppedClock};
        EXPECT_EQ(store.place(), c.expected);
        EXPECT_EQ(defaults.defaults().object(WeatherStore::kPlaceKey), c.saved); // nothing written back
    }
    EXPECT_EQ(berlin.label(), "Berlin, State of Berlin, Germany");
    // An empty region is left out just like an absent one, so no doubled comma appears.
    EXPECT_EQ((Place{"Oslo", QString(""), QString("Norway"), 0, 0}.label()), "Oslo, Norway");

    // An absent region is written as no key at all, not as null or an empty string, and reads back
    // as absent.
    const Place round{"Zürich", {}, QString("Switzerland"), 47.36667, 8.55};
    const QJsonObject saved = QJsonDocument::fromJson(WeatherStore::encodePlace(round)).object();
    EXPECT_FALSE(saved.contains("region"));
    EXPECT_EQ(WeatherStore::decodePlace(WeatherStore::encodePlace(round)), round);
}

// Conditions are fresh for less than 600 seconds. Whether to load is decided within refresh
// itself, so loading() can be checked right after the call.
TEST(WeatherStoreCycle, LoadsWhenStaleSkipsWhileLoadingAndKeepsFreshResults)
{
    WeatherFixture fx;
    // The last value delays the answer by 200 ms, which keeps the first load running when the
    // second refresh comes.
    fx.server.setAnswer("/v1/forecast", {200, LocalHttpServer::fixture("web/forecast/berlin.json"), "application/json", {}, 200});
    auto store = fx.makeStore();
    store->refresh();
    EXPECT_TRUE(store->loading());
    store->refresh(); // a load is running: nothing new
    ASSERT_TRUE(waitUntil([&] { return !store->loading(); }));
    // One request for two refreshes: the second was dropped, not queued for later.
    EXPECT_EQ(fx.forecasts(), 1);
    ASSERT_TRUE(store->conditions());
    EXPECT_EQ(store->conditions()->temperature, 3.4);
    EXPECT_EQ(store->updated(), fx.now);
    const QString target = QString::fromUtf8(fx.server.requests()[0].target);
    EXPECT_TRUE(target.startsWith("/v1/forecast?latitude=52.52&longitude=13.405&current=")) << target.toStdString();

    // 599 seconds after the load nothing happens. One more second makes it 600 and starts the
    // second load.
    fx.now = fx.now.addSecs(599);
    store->refresh();
    EXPECT_FALSE(store->loading());
    fx.now = fx.now.addSecs(1);
    store->refresh();
    EXPECT_TRUE(store->loading());
    ASSERT_TRUE(waitUntil([&] { return !store->loading(); }));
    EXPECT_EQ(fx.forecasts(), 2);
}

// A failure adds an error message but leaves the conditions and their time alone, so the old
// values remain shown with their true age.
TEST(WeatherStoreCycle, FailuresKeepTheLastConditionsAndReportTheirText)
{
    WeatherFixture fx;
    auto store = fx.makeStore();
    store->refresh();
    ASSERT_TRUE(waitUntil([&] { return !store->loading(); }));
    const auto good = store->conditions();
    const auto stamped = store->updated();
    ASSERT_TRUE(good);

    // Makes the conditions just old enough, as refresh would otherwise send nothing and the
    // failure would never occur.
    fx.now = fx.now.addSecs(600);
    fx.server.setAnswer("/v1/forecast", {500, "{}"});
    // The capture must start before the refresh and be read after the load has ended, because the
    // line is printed when the answer is handled.
    testing::internal::CaptureStdout();
    store->refresh();
    ASSERT_TRUE(waitUntil([&] { return !store->loading(); }));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "WeatherStore: load error: Wetterdienst antwortet mit HTTP 500\n");
    EXPECT_EQ(store->conditions(), good);
    EXPECT_EQ(store->updated(), stamped);
    EXPECT_EQ(store->errorMessage(), QString("Wetterdienst antwortet mit HTTP 500"));

    // The server goes away: stale, so every refresh tries again; each new load clears the text.
    fx.server.stop();
    // The clock has not moved since the last failure. This refresh still loads because a failure
    // does not renew the update time.
    testing::internal::CaptureStdout();
    store->refresh();
    EXPECT_FALSE(store->errorMessage());
    ASSERT_TRUE(waitUntil([&] { return !store->loading(); }, 10000));
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    // Only the prefix is compared here, as the rest is the network layer's own text for a failed
    // connection.
    EXPECT_TRUE(out.startsWith("WeatherStore: load error: ")) << out.toStdString();
    EXPECT_TRUE(store->errorMessage());
    EXPECT_EQ(store->conditions(), good);
}

// Uses fetch, because refresh does nothing while a load is running and the two requests would
// never overlap.
TEST(WeatherStoreCycle, ANewerLoadWinsEvenWhenTheOlderAnswersLast)
{
    WeatherFixture fx;
    QByteArray other = LocalHttpServer::fixture("web/forecast/berlin.json");
    // Gives the older answer its own temperature, -7.0, so it would show if it replaced the newer
    // 3.4.
    other.replace("\"temperature_2m\":3.4", "\"temperature_2m\":-7.0");
    fx.server.setAnswer("/v1/forecast", {200, other, "application/json", {}, 400}); // slow, older
    auto store = fx.makeStore();
    store->fetch();
    // The slow answer must be taken by the first request before the server gets its new one, or
    // both loads would receive the same reply.
    ASSERT_TRUE(waitUntil([&] { return fx.forecasts() == 1; }));
    fx.server.setAnswer("/v1/forecast", {200, LocalHttpServer::fixture("web/forecast/berlin.json")});
    int published = 0;
    QObject::connect(store.get(), &WeatherStore::conditionsChanged, [&] { ++published; });
    store->fetch();
    ASSERT_TRUE(waitUntil([&] { return !store->loading(); }));
    spinEventLoop(600); // past the older answer's delay
    // One signal, not two: the older answer is dropped without being published, rather than
    // published and then overwritten.
    EXPECT_EQ(published, 1);
    ASSERT_TRUE(store->conditions());
    EXPECT_EQ(store->conditions()->temperature, 3.4);
}

TEST(WeatherStoreSearch, SearchesSupersedeShortTextsClearAndChoosingSavesAndLoads)
{
    WeatherFixture fx;
    auto store = fx.makeStore();
    // Trimmed, this is a single character, too short to search. The short spin gives a wrongly
    // sent request time to reach the server.
    store->search("  B ");
    spinEventLoop(50);
    EXPECT_TRUE(fx.server.requests().isEmpty());

    // Two quick searches: only the second one's hits count.
    fx.server.setAnswer("/v1/search", {200, R"({"results":[{"id":1,"name":"Slow","latitude":1,"longitude":2}]})", "application/json", {}, 300});
    store->search("Be");
    ASSERT_TRUE(waitUntil([&] { return fx.server.requestCount("/v1/search") == 1; }));
    fx.server.setFixture("/v1/search", "web/geocoding/berlin.json");
    store->search(" Berlin\n");
    EXPECT_TRUE(store->searching());
    // Three hits can only come from the second search, since the slow answer holds one.
    ASSERT_TRUE(waitUntil([&] { return store->results().size() == 3; }));
    EXPECT_FALSE(store->searching());
    // Waits beyond the 300 ms delay, so the first search's answer has had its chance to replace
    // the list.
    spinEventLoop(400);
    EXPECT_EQ(store->results().size(), 3);
    // The blank and the newline around the typed text are gone before the URL is built.
    EXPECT_EQ(fx.server.requests().last().target, "/v1/search?name=Berlin&count=6&language=en&format=json");

    // A short text empties the list at once and drops the running search.
    fx.server.setAnswer("/v1/search", {200, LocalHttpServer::fixture("web/geocoding/berlin.json"), "application/json", {}, 200});
    store->search("Mu");
    // The count covers the whole test: "Be", "Berlin" and now "Mu". Waiting for it makes sure a
    // search is really under way when the text gets shorter.
    ASSERT_TRUE(waitUntil([&] { return fx.server.requestCount("/v1/search") == 3; }));
    store->search("M");
    EXPECT_TRUE(store->results().isEmpty());
    EXPECT_FALSE(store->searching());
    // Longer than the 200 ms delay, so the dropped search would have refilled the list by now if
    // its answer still counted.
    spinEventLoop(400);
    EXPECT_TRUE(store->results().isEmpty());

    // Choosing: place saved without absent keys, conditions cleared, a load starts although fresh.
    store->refresh();
    ASSERT_TRUE(waitUntil([&] { return store->conditions().has_value(); }));
    const SearchResult hit{9, "Springfield", std::nullopt, std::nullopt, 39.8, -89.65};
    store->choose(hit);
    EXPECT_EQ(store->place(), (Place{"Springfield", {}, {}, 39.8, -89.65}));
    // The old conditions belong to the previous place, so they and their time go at once, before
    // the new answer is there.
    EXPECT_FALSE(store->conditions());
    EXPECT_FALSE(store->updated());
    EXPECT_TRUE(store->loading());
    const QJsonObject saved = QJsonDocument::fromJson(fx.defaults.defaults().dataForKey(WeatherStore::kPlaceKey)).object();
    // The hit's id is not saved, and the absent region and country leave no keys. Key order does
    // not matter in this comparison.
    EXPECT_EQ(saved, (QJsonObject{{"name", "Springfield"}, {"latitude", 39.8}, {"longitude", -89.65}}));
    ASSERT_TRUE(waitUntil([&] { return !store->loading(); }));
    EXPECT_TRUE(fx.server.requests().last().target.startsWith("/v1/forecast?latitude=39.8&longitude=-89.65&"));
    EXPECT_EQ(WeatherStore(fx.defaults, fx.web, stoppedClock).place(), store->place()); // the next start reads it back
}

// Day and night differ for codes 0, 1 and 2 only in this table. Codes are matched singly, not by
// range: 63 is rain, but 62 gets the plain cloud and a dash, as do negative codes and those past
// the end.
TEST(WeatherGlyph, CodesGiveSymbolsAndLabels)
{
    struct Case {
        int code;
        const char* day;
        const char* night;
        const char* label;
    };
    const Case cases[] = {
        {0, "sun.max.fill", "moon.stars.fill", "Clear"},
        {1, "cloud.sun.fill", "cloud.moon.fill", "Mainly clear"},
        {2, "cloud.sun.fill", "cloud.moon.fill", "Partly cloudy"},
        {3, "cloud.fill", "cloud.fill", "Overcast"},
        {48, "cloud.fog.fill", "cloud.fog.fill", "Fog"},
        {55, "cloud.drizzle.fill", "cloud.drizzle.fill", "Drizzle"},
        {57, "cloud.drizzle.fill", "cloud.drizzle.fill", "Freezing drizzle"},
        {63, "cloud.rain.fill", "cloud.rain.fill", "Rain"},
        {66, "cloud.rain.fill", "cloud.rain.fill", "Freezing rain"},
        {77, "cloud.snow.fill", "cloud.snow.fill", "Snow"},
        {82, "cloud.heavyrain.fill", "cloud.heavyrain.fill", "Showers"},
        {85, "cloud.snow.fill", "cloud.snow.fill", "Snow showers"},
        {95, "cloud.bolt.fill", "cloud.bolt.fill", "Thunderstorm"},
        {99, "cloud.bolt.rain.fill", "cloud.bolt.rain.fill", "Thunderstorm, hail"},
        {62, "cloud.fill", "cloud.fill", "\u2014"},
        {4, "cloud.fill", "cloud.fill", "\u2014"},
        {-1, "cloud.fill", "cloud.fill", "\u2014"},
        {100, "cloud.fill", "cloud.fill", "\u2014"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(WeatherGlyph::symbol(c.code, true), c.day);
        EXPECT_EQ(WeatherGlyph::symbol(c.code, false), c.night);
        EXPECT_EQ(WeatherGlyph::label(c.code), QString::fromUtf8(c.label));
    }
}
