/*
 * Checks the coin, stock and currency stores, from the list a user types to the values they
 * publish. Typed text is normalised, saved and loaded at once, while a saved list is read back
 * with less checking, so the request builders filter it again. The cycle tests run a store against
 * a local server: refresh() starts a load when the values are old enough, loading() turns false
 * when it ends, and a failed load leaves the last values and their time in place. Time comes from
 * a clock the tests set, so no test waits for values to grow old.
 */
#include "Platform/Files/UserDefaults.h"
#include "Services/Online/CryptoStore.h"
#include "Services/Online/CurrencyStore.h"
#include "Services/Core/EditedList.h"
#include "Services/Online/StocksStore.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/TestWebClient.h"

#include <gtest/gtest.h>

namespace {

// For stores that only read their saved settings here.
const RefreshCycle::Clock stoppedClock = [] { return QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC); };

using Coin = CryptoStore::Coin;
using Quote = StocksStore::Quote;
using Rate = CurrencyStore::Rate;

// Reads the saved array straight from the defaults, so a test can tell what was written from what
// the store holds in memory.
QStringList savedStrings(UserDefaults& d, const char* key)
{
    QStringList out;
    for (const QVariant& v : d.arrayForKey(QString::fromLatin1(key)))
        out << v.toString();
    return out;
}

// The three services answered by one local server, on a clock the test moves.
struct MarketFixture {
    ScopedDefaults defaults;
    LocalHttpServer server;
    WebClient web{testWebOptions()};
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    // Captures the fixture's address, so the fixture must stay where it was built. In return, a
    // change to "now" is seen by stores that already exist.
    RefreshCycle::Clock clock = [this] { return now; };

    // Prepares good answers for all three services before a test creates its store. Tests that
    // need a failure or a delay replace single answers afterwards.
    MarketFixture()
    {
        for (const char* service : {"crypto", "stocks", "currency"})
            server.useFor(service, defaults);
        server.setFixture("/api/v3/simple/price", "web/crypto/prices.json");
        // Only these symbols have an answer, so asking for another one is the way to get a failed
        // quote.
        for (const char* symbol : {"AAPL", "MSFT", "NVDA"})
            server.setFixture(QStringLiteral("/v8/finance/chart/") + symbol, QStringLiteral("web/stocks/%1.json").arg(symbol));
        server.setFixture("/v1/latest", "web/currency/latest.json");
    }
    // Path and query as the server received them, in order of arrival, which lets a test check
    // encoding and sequence together.
    QStringList targets() const
    {
        QStringList out;
        for (const auto& r : server.requests())
            out << QString::fromUtf8(r.target);
        return out;
    }
};

} // namespace

TEST(EditedList, SplitsAtTheFourSeparatorsOnlyAndKeepsFirstOccurrences)
{
    // Space, comma, tab and line feed separate, and runs of them leave no empty items.
    EXPECT_EQ(EditedList::split(" a,,b\tc\n\nd  "), (QStringList{"a", "b", "c", "d"}));
    // A no-break space, a semicolon and a carriage return are ordinary characters, so this text
    // stays one item.
    EXPECT_EQ(EditedList::split(QString::fromUtf8("a\u00A0b;c\rd")), (QStringList{QString::fromUtf8("a\u00A0b;c\rd")}));
    EXPECT_TRUE(EditedList::split(" ,\t\n").isEmpty());
    EXPECT_EQ(EditedList::unique({"b", "a", "b", "c", "a"}), (QStringList{"b", "a", "c"}));
    QStringList ten;
    for (int i = 0; i < 10; ++i)
        ten << QString::number(i);
    // The limit is eight and the first ones stay: ten and nine items are both cut to eight, and
    // eight pass unchanged.
    EXPECT_EQ(EditedList::capped(ten), ten.mid(0, 8));
    EXPECT_EQ(EditedList::capped(ten.mid(0, 9)).size(), 8);
    EXPECT_EQ(EditedList::capped(ten.mid(0, 8)), ten.mid(0, 8));
}

// MARK: - Crypto

TEST(CryptoStoreList, SetIDsNormalisesSavesAndLoadsAtOnce)
{
    struct Case {
        const char* name;
        QString text;
        QStringList ids;
    };
    // Case is lowered before the form is checked and duplicates are dropped, so "Bitcoin" and
    // "bitcoin" give one entry. Lowering does not help "ÄTHER", whose first letter is still
    // outside ASCII. An identifier of a wrong form is left out without spoiling its neighbours.
    const Case cases[] = {
        {"mixed separators and case", "Bitcoin, ETHEREUM\tsolana  bitcoin", {"bitcoin", "ethereum", "solana"}},
        {"ten keep eight", "a b c d e f g h i j", {"a", "b", "c", "d", "e", "f", "g", "h"}},
        {"nine keep eight", "a b c d e f g h i", {"a", "b", "c", "d", "e", "f", "g", "h"}},
        {"empty", "", {}},
        {"only separators", " ,\t\n ", {}},
        {"identifiers of another form are dropped", "bitcoin&x=1 ../admin avalanche-2 ÄTHER shiba-inu b%2Cc",
         {"avalanche-2", "shiba-inu"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarketFixture fx;
        CryptoStore store(fx.defaults, fx.web, fx.clock);
        store.setIDs(c.text);
        EXPECT_EQ(store.ids(), c.ids);
        // An empty list is saved as an empty array; the key is not removed.
        EXPECT_TRUE(fx.defaults.defaults().object(CryptoStore::kIdsKey).isValid());
        EXPECT_EQ(savedStrings(fx.defaults, CryptoStore::kIdsKey), c.ids);
        // Setting the list starts the load by itself, with no call of refresh().
        EXPECT_TRUE(store.loading());
        ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
        // An empty list loads without a request.
        EXPECT_EQ(fx.server.requests().size(), c.ids.isEmpty() ? 0 : 1);
    }
}

TEST(CryptoStoreList, SavedListIsTakenAsItIsOrFallsBackToTheDefaults)
{
    const QStringList defaults{"bitcoin", "ethereum", "solana"};
    struct Case {
        const char* name;
        QVariant saved;
        QStringList ids;
    };
    // The saved value is taken whole or not at all: one number among the strings brings back the
    // defaults, and "tron" is not rescued. An array of strings is not normalised, so upper case,
    // duplicates and even "x y" stay in the list.
    const Case cases[] = {
        {"nothing saved", QVariant(), defaults},
        {"empty array", QVariantList{}, defaults},
        {"a number among strings", QVariantList{"tron", 5}, defaults},
        {"a string, not an array", QString("tron"), defaults},
        {"taken unchanged", QVariantList{"Tron", "tron", "x y"}, {"Tron", "tron", "x y"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedDefaults d;
        // An invalid variant in the table means that the key is not set.
        if (c.saved.isValid())
            d.defaults().setObject(CryptoStore::kIdsKey, c.saved);
        WebClient web{WebClient::Options{}}; // starts nothing: these stores send no request
        CryptoStore store(d, web, stoppedClock);
        EXPECT_EQ(store.ids(), c.ids);
    }
}

// Identifiers and currency codes go into request addresses: only the plain forms pass, also not
// one with a line break at its end or a letter outside ASCII.
TEST(MarketStoreRequests, IdentifiersAndCurrencyCodesArePlainAsciiOnly)
{
    // Lower-case letters, digits and hyphens in any mix, even a lone "-". The row ending in a line
    // feed matters because a pattern that ends in $ also matches just before a final line feed.
    const std::pair<const char*, bool> ids[] = {
        {"bitcoin", true}, {"avalanche-2", true}, {"0x", true}, {"-", true}, {"", false}, {"Bitcoin", false},
        {"bitcoin\n", false}, {"bit coin", false}, {"bitcoin_", false}, {"\u00e4ther", false}, {"b%2Cc", false},
    };
    for (const auto& [id, valid] : ids)
        EXPECT_EQ(CryptoStore::isValidId(QString::fromUtf8(id)), valid) << id;
    // Exactly three capitals from A to Z: two or four letters, lower case, digits and accented
    // letters all fail.
    const std::pair<const char*, bool> codes[] = {
        {"USD", true}, {"EUR", true}, {"usd", false}, {"US", false}, {"USDT", false}, {"", false},
        {"USD\n", false}, {"\u00c4UD", false}, {"U1D", false},
    };
    for (const auto& [code, valid] : codes)
        EXPECT_EQ(CurrencyStore::isValidCode(QString::fromUtf8(code)), valid) << code;
}

TEST(CryptoStoreRequests, AddressCarriesOnlyValidIdsJoinedWithCommas)
{
    const QUrl base("https://coins.example");
    // Compared fully encoded, so the strings below are what would go over the wire.
    auto url = [&](const QStringList& ids) { return CryptoStore::requestUrl(base, ids).toString(QUrl::FullyEncoded); };
    EXPECT_EQ(url({"bitcoin", "avalanche-2"}),
              "https://coins.example/api/v3/simple/price?ids=bitcoin,avalanche-2&vs_currencies=usd&include_24hr_change=true");
    // A saved value of another form is never sent.
    EXPECT_EQ(url({"Tron", "tron&vs_currencies=eur", "x y", "tron"}),
              "https://coins.example/api/v3/simple/price?ids=tron&vs_currencies=usd&include_24hr_change=true");
    // With no valid identifier left the address is empty, so there is never a request with a blank
    // "ids" value.
    EXPECT_EQ(url({"Tron"}), "");
    EXPECT_EQ(url({}), "");
    EXPECT_TRUE(CryptoStore::requestUrl(QUrl(), {"bitcoin"}).isEmpty());

    // Known coins have a short ticker; for others the identifier itself is shown in upper case, as
    // with "shiba-inu".
    const std::pair<const char*, const char*> tickers[] = {
        {"bitcoin", "BTC"}, {"avalanche-2", "AVAX"}, {"monero", "XMR"}, {"shiba-inu", "SHIBA-INU"}, {"tron", "TRX"}};
    for (const auto& [id, ticker] : tickers)
        EXPECT_EQ(CryptoStore::ticker(id), ticker);
}

TEST(CryptoStoreRequests, AnswersDecodeCoinByCoinInTheOrderOfTheList)
{
    const QByteArray fixture = LocalHttpServer::fixture("web/crypto/prices.json");
    ASSERT_FALSE(fixture.isEmpty());
    struct Case {
        const char* name;
        QByteArray body;
        QStringList ids;
        QList<Coin> coins;
    };
    // The caller's list sets the order and each coin is judged alone, so a bad entry costs only
    // itself. A missing or null change reads as 0, but a change given as text drops the coin. The
    // price has to be a JSON number: "2" in quotes is refused. A body cut in half gives no coins
    // at all.
    const Case cases[] = {
        {"fixture, order of the list", fixture, {"ethereum", "unknown-coin", "bitcoin"},
         {{"ethereum", "ETH", 3012.5, -1.2871}, {"bitcoin", "BTC", 87123.45, 2.345}}},
        {"missing change reads 0", R"({"tron":{"usd":0.25}})", {"tron"}, {{"tron", "TRX", 0.25, 0}}},
        {"a null change reads 0 and blanks no other coin",
         R"({"bitcoin":{"usd":1,"usd_24h_change":null},"solana":{"usd":2,"usd_24h_change":1.5}})", {"bitcoin", "solana"},
         {{"bitcoin", "BTC", 1, 0}, {"solana", "SOL", 2, 1.5}}},
        {"a coin without a usd number is left out",
         R"({"bitcoin":{},"ethereum":{"usd":null},"solana":{"usd":"2"},"tron":{"usd":3}})", {"bitcoin", "ethereum", "solana", "tron"},
         {{"tron", "TRX", 3, 0}}},
        {"a coin whose change is text is left out", R"({"bitcoin":{"usd":1,"usd_24h_change":"up"},"tron":{"usd":3}})",
         {"bitcoin", "tron"}, {{"tron", "TRX", 3, 0}}},
        {"an entry that is no object", R"({"bitcoin":5,"tron":{"usd":3}})", {"bitcoin", "tron"}, {{"tron", "TRX", 3, 0}}},
        {"error answer", R"({"status":{"error_code":429,"error_message":"You've exceeded the Rate Limit."}})", {"bitcoin"}, {}},
        {"not json", "<html>busy</html>", {"bitcoin"}, {}},
        {"an array", "[]", {"bitcoin"}, {}},
        {"truncated", fixture.left(fixture.size() / 2), {"bitcoin"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CryptoStore::decode(c.body, c.ids), c.coins);
    }
}

TEST(CryptoStoreCycle, LoadsWhenStaleAndKeepsThePricesAfterAFailure)
{
    MarketFixture fx;
    CryptoStore store(fx.defaults, fx.web, fx.clock);
    store.refresh();
    EXPECT_TRUE(store.loading());
    store.refresh(); // a load is running: nothing new
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    // The stale first refresh sent one request, and the second call, made while it was running,
    // added none.
    ASSERT_EQ(fx.targets(), QStringList{"/api/v3/simple/price?ids=bitcoin,ethereum,solana&vs_currencies=usd&include_24hr_change=true"});
    ASSERT_EQ(store.coins().size(), 3);
    EXPECT_EQ(store.coins()[2], (Coin{"solana", "SOL", 142.37, 0}));
    EXPECT_EQ(store.updated(), fx.now);

    // At 59 seconds the prices are still fresh; one second more makes them stale, so the limit is
    // 60 seconds and includes that moment.
    fx.now = fx.now.addSecs(59);
    store.refresh();
    EXPECT_FALSE(store.loading());
    fx.now = fx.now.addSecs(1);
    fx.server.setAnswer("/api/v3/simple/price", {429, R"({"status":{"error_code":429}})"});
    store.refresh();
    EXPECT_TRUE(store.loading());
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    // The second request did go out, so the prices below survived a real failure and not a skipped
    // load.
    EXPECT_EQ(fx.server.requests().size(), 2);
    EXPECT_EQ(store.coins().size(), 3);
    // The time is still that of the first load, 60 seconds before the present clock, so a failure
    // does not make old prices look new.
    EXPECT_EQ(store.updated(), fx.now.addSecs(-60));

    // Editing keeps the prices of the coins still listed until the new load publishes.
    fx.server.setFixture("/api/v3/simple/price", "web/crypto/prices.json");
    store.setIDs("solana cardano");
    // Of the old coins only solana is on the new list, and cardano has no price until the load
    // ends. The time is cleared at once, as the list shown no longer matches a finished load.
    EXPECT_EQ(store.coins(), (QList<Coin>{{"solana", "SOL", 142.37, 0}}));
    EXPECT_FALSE(store.updated());
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(store.coins().size(), 2);
    EXPECT_EQ(store.coins()[1], (Coin{"cardano", "ADA", 0.4567, -3.21}));

    // An emptied list empties the coins, is saved empty and comes back as the defaults.
    store.setIDs(" , ");
    EXPECT_TRUE(store.coins().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    // Still three: the first load, the failed one and the edit. The empty list finished without
    // asking the server.
    EXPECT_EQ(fx.server.requests().size(), 3);
    CryptoStore restarted(fx.defaults, fx.web, fx.clock);
    EXPECT_EQ(restarted.ids(), (QStringList{"bitcoin", "ethereum", "solana"}));
}

// MARK: - Stocks

TEST(StocksStoreList, SetSymbolsNormalisesAndSaves)
{
    struct Case {
        const char* name;
        QString text;
        QStringList symbols;
    };
    // Case is raised before duplicates are dropped, so "aapl" typed twice gives one entry. The
    // names "." and ".." are refused because they are steps in a path, while "..." is an ordinary
    // name. Upper-casing can change the length: "straße" becomes "STRASSE".
    const Case cases[] = {
        {"mixed separators and case", "aapl, msft\tnvda\naapl", {"AAPL", "MSFT", "NVDA"}},
        {"ten keep eight", "a b c d e f g h i j", {"A", "B", "C", "D", "E", "F", "G", "H"}},
        {"eight stay whole", "a b c d e f g h", {"A", "B", "C", "D", "E", "F", "G", "H"}},
        {"empty", "", {}},
        {"dot paths refused, others kept", ". .. ^gspc eurusd=x brk.b ...", {"^GSPC", "EURUSD=X", "BRK.B", "..."}},
        {"letters of every script are upper-cased", QString::fromUtf8("straße"), {QString::fromUtf8("STRASSE")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarketFixture fx;
        // Most symbols here have no prepared answer; the fallback lets each of their requests end,
        // so that the load can finish.
        fx.server.setFallback({404, LocalHttpServer::fixture("web/stocks/not-found.json")});
        StocksStore store(fx.defaults, fx.web, fx.clock);
        store.setSymbols(c.text);
        EXPECT_EQ(store.symbols(), c.symbols);
        EXPECT_EQ(savedStrings(fx.defaults, StocksStore::kSymbolsKey), c.symbols);
        ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    }

    ScopedDefaults d;
    WebClient web{WebClient::Options{}}; // starts nothing: these stores send no request
    EXPECT_EQ(StocksStore(d, web, stoppedClock).symbols(), (QStringList{"AAPL", "MSFT", "NVDA"}));
    // An empty saved array counts like nothing saved and brings back the default symbols.
    d.defaults().setArray(StocksStore::kSymbolsKey, {});
    EXPECT_EQ(StocksStore(d, web, stoppedClock).symbols(), (QStringList{"AAPL", "MSFT", "NVDA"}));
    d.defaults().setArray(StocksStore::kSymbolsKey, {"spy", ".."});
    // Saved symbols are taken as they are, without upper-casing or refusing "..", so quoteUrl()
    // has to turn that one away itself.
    EXPECT_EQ(StocksStore(d, web, stoppedClock).symbols(), (QStringList{"spy", ".."}));
}

TEST(StocksStoreRequests, SymbolIsSentAsOnePathSegment)
{
    const QUrl base("https://charts.example");
    // Characters that would end the path segment are escaped, so "A?range=max#f" can't add a query
    // of its own. A percent sign is escaped too: "%41 B" is sent as "%2541%20B" and is not read as
    // an encoded "A".
    const std::pair<QString, QString> cases[] = {
        {"AAPL", "/v8/finance/chart/AAPL?range=1d&interval=1d"},
        {"^GSPC", "/v8/finance/chart/%5EGSPC?range=1d&interval=1d"},
        {"EURUSD=X", "/v8/finance/chart/EURUSD=X?range=1d&interval=1d"},
        {"BRK.B", "/v8/finance/chart/BRK.B?range=1d&interval=1d"},
        {"A/../../x", "/v8/finance/chart/A%2F..%2F..%2Fx?range=1d&interval=1d"},
        {"A?range=max#f", "/v8/finance/chart/A%3Frange=max%23f?range=1d&interval=1d"},
        {"%41 B", "/v8/finance/chart/%2541%20B?range=1d&interval=1d"},
        {QString::fromUtf8("Ä"), "/v8/finance/chart/%C3%84?range=1d&interval=1d"},
        {".", ""},
        {"..", ""},
        {"", ""},
    };
    for (const auto& [symbol, path] : cases) {
        const QString url = StocksStore::quoteUrl(base, symbol).toString(QUrl::FullyEncoded);
        // An empty path in the table means that no address is built. This covers the empty symbol
        // and the two dot names, which would change the path instead of naming an entry.
        EXPECT_EQ(url, path.isEmpty() ? QString() : "https://charts.example" + path) << symbol.toStdString();
    }
}

TEST(StocksStoreRequests, QuoteRuleAndAnswerShapes)
{
    // Wraps raw JSON members in the full answer, so a row shows only the fields that matter to it.
    auto meta = [](const char* fields) { return QByteArray(R"({"chart":{"result":[{"meta":{)") + fields + "}}],\"error\":null}}"; };
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<Quote> quote;
    };
    // The chart's previous close wins over the plain one: 110 against 100 gives a change of 10 and
    // 10 percent, and the 50 is ignored. Without a price the plain close stands in, but the chart
    // close does not, so 50 alone gives price 0, change -50 and -100 percent. Without any close
    // the change is 0. A close of 0 gives 0 percent, which avoids the division. All zeros count as
    // no quote.
    const Case cases[] = {
        {"fixture", LocalHttpServer::fixture("web/stocks/AAPL.json"),
         Quote{"SYM", 229.87, 229.87 - 227.52, (229.87 - 227.52) / 227.52 * 100, QString("USD")}},
        {"only previousClose", meta(R"("previousClose":100)"), Quote{"SYM", 100, 0, 0, std::nullopt}},
        {"price and chart close", meta(R"("regularMarketPrice":110,"chartPreviousClose":100,"previousClose":50)"),
         Quote{"SYM", 110, 10, 10, std::nullopt}},
        {"previous close 0", meta(R"("regularMarketPrice":10,"chartPreviousClose":0)"), Quote{"SYM", 10, 10, 0, std::nullopt}},
        {"only chart close", meta(R"("chartPreviousClose":50,"currency":"EUR")"), Quote{"SYM", 0, -50, -100, QString("EUR")}},
        {"null fields are absent", meta(R"("regularMarketPrice":5,"previousClose":null,"currency":null)"),
         Quote{"SYM", 5, 0, 0, std::nullopt}},
        {"no price fields", meta(R"("currency":"USD")"), std::nullopt},
        {"all zero", meta(R"("regularMarketPrice":0,"previousClose":0,"chartPreviousClose":0)"), std::nullopt},
        {"a price as text", meta(R"("regularMarketPrice":"5")"), std::nullopt},
        {"not found", LocalHttpServer::fixture("web/stocks/not-found.json"), std::nullopt},
        {"empty result", R"({"chart":{"result":[]}})", std::nullopt},
        {"no result", R"({"chart":{}})", std::nullopt},
        {"no chart", R"({"finance":{"result":null}})", std::nullopt},
        {"element without meta", R"({"chart":{"result":[{"timestamp":[]}]}})", std::nullopt},
        {"not json", "Too Many Requests", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The symbol comes from the caller and not from the answer, which is why the fixture also
        // yields "SYM".
        EXPECT_EQ(StocksStore::decodeQuote(c.body, "SYM"), c.quote);
    }
}

TEST(StocksStoreCycle, RequestsOneAfterAnotherAndKeepsTheQuotesWhenEverySymbolFails)
{
    MarketFixture fx;
    // Saved directly, so the store starts with this list and no load runs before refresh() is
    // called.
    fx.defaults.defaults().setArray(StocksStore::kSymbolsKey, {"AAPL", "^GSPC", "MSFT"});
    StocksStore store(fx.defaults, fx.web, fx.clock);
    store.refresh();
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(fx.targets(), (QStringList{"/v8/finance/chart/AAPL?range=1d&interval=1d", "/v8/finance/chart/%5EGSPC?range=1d&interval=1d",
                                         "/v8/finance/chart/MSFT?range=1d&interval=1d"}));
    // Every request has to carry the store's own user agent, also the one that fails.
    for (const auto& r : fx.server.requests())
        EXPECT_EQ(r.header("user-agent"), StocksStore::kUserAgent);
    ASSERT_EQ(store.quotes().size(), 2); // ^GSPC answered 404: left out
    EXPECT_EQ(store.quotes()[0].symbol, "AAPL");
    EXPECT_EQ(store.quotes()[1].symbol, "MSFT");
    EXPECT_EQ(store.quotes()[1].price, 1234.5);
    // Two answers out of three are enough for the load to count as done and to stamp the time.
    EXPECT_EQ(store.updated(), fx.now);

    fx.now = fx.now.addSecs(59);
    store.refresh();
    EXPECT_FALSE(store.loading());

    // No network: every symbol fails, the last quotes stay and keep their time.
    fx.now = fx.now.addSecs(1);
    // With the server gone all three requests fail, unlike the single 404 above, and then nothing
    // is published.
    fx.server.stop();
    store.refresh();
    // Waits longer than elsewhere, because the three requests fail one after another.
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }, 10000));
    EXPECT_EQ(store.quotes().size(), 2);
    EXPECT_EQ(store.updated(), fx.now.addSecs(-60));
}

TEST(StocksStoreCycle, AnEditCancelsTheRunningLoadWhichPublishesNothing)
{
    MarketFixture fx;
    // Holds this answer back so that the edit arrives in the middle of the loop.
    fx.server.setAnswer("/v8/finance/chart/MSFT", {200, LocalHttpServer::fixture("web/stocks/MSFT.json"), "application/json", {}, 300});
    StocksStore store(fx.defaults, fx.web, fx.clock);
    int published = 0;
    QObject::connect(&store, &StocksStore::quotesChanged, [&] { ++published; });
    store.refresh();
    // At this moment AAPL has been answered, MSFT is waiting and NVDA has not been asked.
    ASSERT_TRUE(waitUntil([&] { return fx.server.requestCount("/v8/finance/chart/MSFT") == 1; }));
    store.setSymbols("nvda");
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    spinEventLoop(400); // past the old request's answer
    // The single signal belongs to the new list. The AAPL quote that the cancelled load had
    // already received is dropped with it.
    EXPECT_EQ(published, 1);
    ASSERT_EQ(store.quotes().size(), 1);
    EXPECT_EQ(store.quotes()[0].symbol, "NVDA");
    // The old loop stopped: AAPL and MSFT were asked once, NVDA of the old list never.
    EXPECT_EQ(fx.server.requestCount("/v8/finance/chart/NVDA"), 1);

    // An emptied list publishes the empty list and stamps the time.
    store.setSymbols("");
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_TRUE(store.quotes().isEmpty());
    // Having nothing to load counts as a success, in contrast to a load where every symbol fails.
    EXPECT_EQ(store.updated(), fx.now);
}

// MARK: - Currency

TEST(CurrencyStoreConfigure, BaseAndTargetsAreNormalisedKeptOrSaved)
{
    struct Case {
        const char* name;
        QString base, targets;
        QString expectedBase;
        QStringList expectedTargets;
        bool baseSaved, targetsSaved;
    };
    // The base has spaces and tabs trimmed, is upper-cased and must then be a code, or the old one
    // stays. Targets lose invalid codes and the base itself and are cut to eight; if none is left,
    // the old targets stay. So "chf" with "chf,chf" changes the base to CHF but leaves USD, GBP
    // and CHF as targets, even though CHF is now the base.
    const Case cases[] = {
        {"trimmed base, base dropped from targets", " usd\t", "eur, gbp usd", "USD", {"EUR", "GBP"}, true, true},
        {"two letters keep the base", "us", "jpy", "EUR", {"JPY"}, false, true},
        {"four letters keep the base", "euro", "euro gb jpy", "EUR", {"JPY"}, false, true},
        {"no code keeps both", "U$D", "E&R ..., 12A", "EUR", {"USD", "GBP", "CHF"}, false, false},
        {"a line break is no blank", "\nusd", "usd", "EUR", {"USD"}, false, true},
        {"ten keep eight", "eur", "aaa bbb ccc ddd eee fff ggg hhh iii jjj", "EUR",
         {"AAA", "BBB", "CCC", "DDD", "EEE", "FFF", "GGG", "HHH"}, true, true},
        {"only the base keeps the old targets", "chf", "chf,chf", "CHF", {"USD", "GBP", "CHF"}, true, false},
        {"letters outside A to Z", QString::fromUtf8("éur"), QString::fromUtf8("usd gbpé ÄÖÜ"), "EUR", {"USD"}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MarketFixture fx;
        CurrencyStore store(fx.defaults, fx.web, fx.clock);
        store.configure(c.base, c.targets);
        EXPECT_EQ(store.base(), c.expectedBase);
        EXPECT_EQ(store.targets(), c.expectedTargets);
        // A refused value is not written, so the key stays absent. An accepted base is saved even
        // if it equals the default, as in the "ten keep eight" row.
        EXPECT_EQ(fx.defaults.defaults().contains(CurrencyStore::kBaseKey), c.baseSaved);
        EXPECT_EQ(fx.defaults.defaults().contains(CurrencyStore::kTargetsKey), c.targetsSaved);
        if (c.targetsSaved) {
            EXPECT_EQ(savedStrings(fx.defaults, CurrencyStore::kTargetsKey), c.expectedTargets);
        }
        // A load starts in every row, even where both inputs were refused and nothing changed.
        EXPECT_TRUE(store.loading());
        ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    }
}

TEST(CurrencyStoreRequests, AddressAndAnswers)
{
    const QUrl address("https://rates.example");
    auto url = [&](const QString& base, const QStringList& targets) {
        return CurrencyStore::requestUrl(address, base, targets).toString(QUrl::FullyEncoded);
    };
    EXPECT_EQ(url("EUR", {"USD", "GBP", "CHF"}), "https://rates.example/v1/latest?from=EUR&to=USD,GBP,CHF");
    // Saved values that are no codes are not sent.
    EXPECT_EQ(url("EUR", {"USD", "GB&P", "usd", "CHF"}), "https://rates.example/v1/latest?from=EUR&to=USD,CHF");
    // A bad base leaves no request at all, while a bad target is only skipped as long as another
    // one remains.
    EXPECT_EQ(url("EUR&to=XXX", {"USD"}), "");
    EXPECT_EQ(url("eur", {"USD"}), "");
    EXPECT_EQ(url("EUR", {"usd"}), "");

    const QByteArray fixture = LocalHttpServer::fixture("web/currency/latest.json");
    struct Case {
        const char* name;
        QByteArray body;
        QList<Rate> rates;
    };
    // SEK is asked for but absent from the fixture, so it is just left out. A rate that is not a
    // number spoils the whole answer, even for GBP, which is not asked for here; the coin decoder
    // drops only the entry concerned.
    const Case cases[] = {
        {"order of the targets, missing code left out", fixture, {{"USD", 1.0823}, {"JPY", 162.43}, {"CHF", 0.9412}}},
        {"no rates", R"({"amount":1,"base":"EUR"})", {}},
        {"a rate that is no number", R"({"rates":{"USD":1.08,"GBP":null}})", {}},
        {"error answer", R"({"message":"not found"})", {}},
        {"not json", "<html></html>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CurrencyStore::decode(c.body, {"USD", "SEK", "JPY", "CHF"}), c.rates);
    }
}

TEST(CurrencyStoreCycle, LoadsWhenStaleKeepsRatesOnFailureAndClearsThemForANewBase)
{
    MarketFixture fx;
    CurrencyStore store(fx.defaults, fx.web, fx.clock);
    EXPECT_EQ(store.base(), "EUR");
    store.refresh();
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(fx.targets(), QStringList{"/v1/latest?from=EUR&to=USD,GBP,CHF"});
    EXPECT_EQ(store.rates(), (QList<Rate>{{"USD", 1.0823}, {"GBP", 0.8571}, {"CHF", 0.9412}}));

    // Rates stay fresh for an hour: at 3599 seconds no load starts, at 3600 one does.
    fx.now = fx.now.addSecs(3599);
    store.refresh();
    EXPECT_FALSE(store.loading());
    fx.now = fx.now.addSecs(1);
    // This answer stays in force for the rest of the test, so all later loads from this server
    // fail as well.
    fx.server.setAnswer("/v1/latest", {422, R"({"message":"invalid"})"});
    store.refresh();
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(store.rates().size(), 3);
    EXPECT_EQ(store.updated(), fx.now.addSecs(-3600));

    // Same base, new targets: the old rates stay until the load publishes.
    store.configure("eur", "usd jpy");
    EXPECT_EQ(store.rates().size(), 3);
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(store.rates().size(), 3); // the load failed: kept

    // A new base: the old base's rates go at once.
    store.configure("usd", "eur");
    // Rates are amounts per unit of the base, so those for EUR would be wrong next to USD and
    // can't wait for the new load.
    EXPECT_TRUE(store.rates().isEmpty());
    EXPECT_EQ(store.targets(), QStringList{"EUR"});
    ASSERT_TRUE(waitUntil([&] { return !store.loading(); }));
    EXPECT_EQ(fx.targets().last(), "/v1/latest?from=USD&to=EUR");

    // A saved base that is no code makes no request at all.
    ScopedDefaults broken;
    // Points the second set of defaults at the same server, so that a request sent by mistake
    // would be counted below.
    fx.server.useFor("currency", broken);
    broken.defaults().setString(CurrencyStore::kBaseKey, "E R");
    CurrencyStore restarted(broken, fx.web, fx.clock);
    // The saved base is read without a check; the request builder is what refuses it.
    EXPECT_EQ(restarted.base(), "E R");
    const auto before = fx.server.requests().size();
    restarted.refresh();
    // The load must still end, or the store would stay in its loading state although nothing was
    // sent.
    ASSERT_TRUE(waitUntil([&] { return !restarted.loading(); }));
    EXPECT_EQ(fx.server.requests().size(), before);
}
