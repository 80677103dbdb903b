/*
 * Checks the stocks, crypto and currency tiles from the network answer to the painted text. A
 * local HTTP server serves fixtures, real stores load from it, and tiles built through the widget
 * registry show what the stores hold; the number formatters and the registry rows are tested
 * without any of that. Each tile test builds its own MarketTiles, so defaults, stores and recorded
 * requests start fresh. The usual order is make, resize, show, wait until no store is loading,
 * then act. Edits go from the editor's fields into a store and are read back both from the store
 * and from the editor's next opening.
 */
#include "Platform/Files/UserDefaults.h"
#include "Services/Online/CryptoStore.h"
#include "Services/Online/CurrencyStore.h"
#include "Services/Online/StocksStore.h"
#include "Theme/Symbols.h"
#include "Widgets/Online/CryptoWidget.h"
#include "Widgets/Online/CurrencyWidget.h"
#include "Widgets/Online/OnlineContext.h"
#include "Widgets/Online/StocksWidget.h"
#include "Widgets/Kit/TickCoordinator.h"
#include "Widgets/Time/TimeTileParts.h"
#include "Widgets/Grid/WidgetRegistry.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/TestWebClient.h"
#include "support/ManualWallClock.h"
#include "support/TextRecorder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// An engaged optional is what makes a tile a placed one; previews get std::nullopt instead. Each
// call draws a new id, so two tiles of one kind never share an identity.
std::optional<WidgetInstance> placed(const char* kind, WidgetSize size)
{
    WidgetInstance instance;
    instance.id = QUuid::createUuid();
    instance.kind = kind;
    instance.size = size;
    return instance;
}

// sendEvent() delivers before it returns, so the caller can check the effect on the next line
// without running the event loop.
void pressReturn(QWidget* w)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// The three stores over a local server, and the environment a tile gets.
struct MarketTiles {
    // Declaration order matters: defaults, server and web come before the stores, so they exist
    // when the stores are built from them and are destroyed after them.
    ScopedDefaults defaults;
    LocalHttpServer server;
    WebClient web{testWebOptions()};
    std::unique_ptr<StocksStore> stocks;
    std::unique_ptr<CryptoStore> crypto;
    std::unique_ptr<CurrencyStore> currency;
    ManualWallClock wallClock;
    // Built from wallClock in its initializer, so it has to be declared after it.
    TickCoordinator ticker{wallClock};
    OnlineContext onlineStores;
    TileContext env;

    MarketTiles()
    {
        // The services are pointed at the local server before the stores are constructed, so no
        // store is ever built without that setting.
        for (const char* service : {"crypto", "stocks", "currency"})
            server.useFor(service, defaults);
        server.setFixture("/api/v3/simple/price", "web/crypto/prices.json");
        for (const char* symbol : {"AAPL", "MSFT", "NVDA"})
            server.setFixture(QStringLiteral("/v8/finance/chart/") + symbol, QStringLiteral("web/stocks/%1.json").arg(symbol));
        server.setFixture("/v1/latest", "web/currency/latest.json");
        // The stores take their time from the manual clock, which no test in this file moves: a
        // result stays fresh however slowly the test runs. The lambdas capture this and env holds
        // addresses of members, so the fixture must stay where it was built and outlive its tiles.
        stocks = std::make_unique<StocksStore>(defaults, web, [this] { return wallClock.now(); });
        crypto = std::make_unique<CryptoStore>(defaults, web, [this] { return wallClock.now(); });
        currency = std::make_unique<CurrencyStore>(defaults, web, [this] { return wallClock.now(); });
        env.defaults = &defaults.defaults();
        onlineStores.stocks = stocks.get();
        onlineStores.crypto = crypto.get();
        onlineStores.currency = currency.get();
        env.online = &onlineStores;
        env.tickCoordinator = &ticker;
    }
    // Also true before a load has begun. Waiting on it therefore relies on the tile's show() or
    // save having started the load already.
    bool idle() const { return !stocks->loading() && !crypto->loading() && !currency->loading(); }
};

// Returns null for an unknown kind, and also when the view made is not a MarketListTile, because
// qobject_cast then yields null. The view gets no parent, so the returned pointer is its owner.
std::unique_ptr<MarketListTile> makeTile(const TileContext& env, const char* kind, WidgetSize size, bool preview = false)
{
    const WidgetDefinition* d = WidgetRegistry::definition(QString::fromLatin1(kind));
    if (!d)
        return nullptr;
    auto* view = d->makeView(env, size, preview ? std::nullopt : placed(kind, size), nullptr);
    return std::unique_ptr<MarketListTile>(qobject_cast<MarketListTile*>(view));
}

} // namespace

TEST(MarketWidgets, NumberTexts)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Price {
        double value;
        QString us, de;
    };
    // The format follows the value before rounding: 1000 and more lose their decimals and gain the
    // locale's grouping, while 999.999 still counts as smaller and becomes "$1000.00", ungrouped.
    // Below one there are four decimals, so 0.00001234 shows as "$0.0000". The locale changes the
    // grouping mark only; the decimal point stays a point in German too.
    const Price prices[] = {
        {2499.6, "$2,500", "$2.500"}, {1000, "$1,000", "$1.000"},   {87123.45, "$87,123", "$87.123"},
        {999.999, "$1000.00", "$1000.00"}, {1.5, "$1.50", "$1.50"}, {0.123456, "$0.1235", "$0.1235"},
        {0.00001234, "$0.0000", "$0.0000"}, {1234567, "$1,234,567", "$1.234.567"},
    };
    for (const Price& p : prices) {
        EXPECT_EQ(CryptoWidget::priceText(p.value, us), p.us) << p.value;
        EXPECT_EQ(CryptoWidget::priceText(p.value, de), p.de) << p.value;
    }
    // Sign and arrow come from the unrounded change: -0.04 rounds to nothing but keeps its minus
    // and its downward arrow. Zero counts as a rise.
    const std::tuple<double, const char*, const char*> changes[] = {
        {2.345, "+2.3%", "arrow.up.right"}, {-0.04, "-0.0%", "arrow.down.right"}, {0, "+0.0%", "arrow.up.right"},
        {-3.21, "-3.2%", "arrow.down.right"}};
    for (const auto& [change, text, arrow] : changes) {
        EXPECT_EQ(CryptoWidget::changeText(change), text);
        EXPECT_EQ(CryptoWidget::arrowSymbol(change), arrow);
    }

    EXPECT_EQ(StocksWidget::priceText(1234.5), "1234.50");
    EXPECT_EQ(StocksWidget::priceText(0.005), "0.01");
    // The flag selects the tall tile's shorter form with one decimal instead of two. -1.25 is
    // exact in binary and thus a true tie, and the expected text takes it to -1.2, not -1.3.
    const std::tuple<double, const char*, const char*> percents[] = {
        {-1.25, "-1.25%", "-1.2%"}, {0, "+0.00%", "+0.0%"}, {10, "+10.00%", "+10.0%"}, {1.033, "+1.03%", "+1.0%"}};
    for (const auto& [percent, line, tall] : percents) {
        EXPECT_EQ(StocksWidget::percentText(percent, false), line);
        EXPECT_EQ(StocksWidget::percentText(percent, true), tall);
    }

    // From 100 upwards one decimal is shown, below it three. The choice is made before rounding,
    // so 99.9996 keeps three decimals and reads "100.000", whereas 100 itself reads "100.0".
    const std::pair<double, const char*> values[] = {
        {100, "100.0"}, {99.9996, "100.000"}, {0.00012, "0.000"}, {162.43, "162.4"}, {1.0823, "1.082"}, {0.857, "0.857"}};
    for (const auto& [value, text] : values)
        EXPECT_EQ(CurrencyWidget::valueText(value), text) << value;
}

TEST(MarketWidgets, RegistryRows)
{
    using S = WidgetSize;
    struct Row {
        const char* kind;
        const char* name;
        const char* symbol;
        std::vector<WidgetSize> sizes;
    };
    // The sizes are compared as whole vectors, so their order counts as well as their presence.
    // Currency is the one row without wideTall.
    const Row rows[] = {
        {"stocks", "Stocks", "chart.line.uptrend.xyaxis", {S::wide, S::large, S::tall, S::wideTall, S::huge}},
        {"crypto", "Crypto", "bitcoinsign.circle", {S::wide, S::large, S::tall, S::wideTall, S::huge}},
        {"currency", "Currency", "dollarsign.arrow.circlepath", {S::wide, S::large, S::tall, S::huge}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        const WidgetDefinition* d = WidgetRegistry::definition(QString::fromLatin1(r.kind));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->metadata.displayName, r.name);
        EXPECT_EQ(d->metadata.symbol, r.symbol);
        EXPECT_EQ(d->metadata.allowedSizes, r.sizes);
        EXPECT_EQ(d->metadata.defaultSize, S::large);
        EXPECT_TRUE(d->metadata.refresh.isNever());
        EXPECT_TRUE(d->metadata.permissions.empty());
        EXPECT_FALSE(d->metadata.hasSettings);
        EXPECT_FALSE(d->hasSettingsView());
    }
}

TEST(MarketWidgets, PreviewsStartNothingAndShownTilesLoadOnceWhileFresh)
{
    MarketTiles fx;
    for (const char* kind : {"stocks", "crypto", "currency"}) {
        auto preview = makeTile(fx.env, kind, WidgetSize::large, true);
        ASSERT_TRUE(preview);
        preview->resize(144, 144);
        preview->show();
        // A preview must refuse to enter editing, since it has no placed instance behind it.
        preview->setEditing(true);
        EXPECT_FALSE(preview->editing());
        EXPECT_EQ(preview->emptyText(), "No data");
    }
    // Gives a request started by mistake the time to reach the server; checking at once could miss
    // it.
    spinEventLoop(100);
    EXPECT_TRUE(fx.server.requests().isEmpty());

    for (int round = 0; round < 2; ++round) { // the second appearance finds every result fresh
        for (const char* kind : {"stocks", "crypto", "currency"}) {
            SCOPED_TRACE(kind);
            auto tile = makeTile(fx.env, kind, WidgetSize::wide);
            tile->resize(144, 58);
            tile->show();
            // Only the first round can show the loading text. In the second the stores, which live
            // in the fixture and not in the tile, already hold their rows.
            if (round == 0) {
                EXPECT_EQ(tile->emptyText(), QString::fromUtf8("Loading\u2026"));
            }
            ASSERT_TRUE(waitUntil([&] { return fx.idle(); }));
            EXPECT_EQ(tile->emptyText(), "");
            // Rows that do not fit scroll; the wheel moves them no further than the last row.
            EXPECT_GT(tile->scrollLimit(), 0);
            // Ten wheel notches of 120 downwards, far more than three rows need, so the offset has
            // to be stopped by the limit.
            QWheelEvent wheel(QPointF(50, 40), tile->mapToGlobal(QPointF(50, 40)), QPoint(), QPoint(0, -1200), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(tile.get(), &wheel);
            EXPECT_EQ(tile->scrollOffset(), tile->scrollLimit());
        }
    }
    // One request covers all coins, each of the three symbols needs its own, and one covers the
    // rates: five in total. A reload in the second round would raise the count.
    EXPECT_EQ(fx.server.requests().size(), 1 + 3 + 1);
    EXPECT_EQ(fx.stocks->quotes().size(), 3);
    EXPECT_EQ(fx.crypto->coins().size(), 3);
    EXPECT_EQ(fx.currency->rates().size(), 3);
}

TEST(MarketWidgets, EditorsFillFromTheStoreAndSaveByTheirRules)
{
    MarketTiles fx;
    struct Case {
        const char* kind;
        QStringList typed;        // one text per field
        bool returnSaves;
        std::function<QStringList()> list; // what the store holds afterwards
        QStringList prefill;      // after the save, on the next opening
    };
    // Commas, blanks and tabs all separate entries, and a repeated entry is dropped. "Tron,
    // BITCOIN\tbitcoin" is lowered to tron, bitcoin, bitcoin and kept as "tron bitcoin"; symbols
    // and currency codes are raised to capitals instead. The list functions read the store anew on
    // each call, so they can be compared before and after a save.
    const Case cases[] = {
        {"crypto", {"Tron,  BITCOIN\tbitcoin"}, true, [&] { return fx.crypto->ids(); }, {"tron bitcoin"}},
        {"stocks", {"msft, ^gspc\tmsft"}, true, [&] { return fx.stocks->symbols(); }, {"MSFT ^GSPC"}},
        {"currency", {" chf ", "usd,eur\tjpy"}, false, [&] { return QStringList(fx.currency->targets()) << fx.currency->base(); },
         {"CHF", "USD EUR JPY"}},
    };
    const QStringList before[] = {{"bitcoin ethereum solana"}, {"AAPL MSFT NVDA"}, {"EUR", "USD GBP CHF"}};
    for (int k = 0; k < 3; ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.kind);
        auto tile = makeTile(fx.env, c.kind, WidgetSize::large);
        tile->resize(144, 144);
        tile->show();
        ASSERT_TRUE(waitUntil([&] { return fx.idle(); }));
        const QStringList original = c.list();

        // Opened twice and closed without saving: the store is unchanged, the draft refilled.
        for (int round = 0; round < 2; ++round) {
            tile->editButton()->click();
            ASSERT_TRUE(tile->editing());
            for (int i = 0; i < c.typed.size(); ++i) {
                // In the second round this shows that the text typed in the first was discarded
                // and the field filled from the store again.
                EXPECT_EQ(tile->editor()->field(i)->text(), before[k][i]);
                tile->editor()->field(i)->setText(c.typed[i]);
            }
            tile->setEditing(false);
            EXPECT_FALSE(tile->editing());
            EXPECT_EQ(c.list(), original);
        }

        // Return in the (last) field: saves on the lists of coins and symbols, not on currencies.
        tile->editButton()->click();
        for (int i = 0; i < c.typed.size(); ++i)
            tile->editor()->field(i)->setText(c.typed[i]);
        pressReturn(tile->editor()->field(int(c.typed.size()) - 1));
        EXPECT_EQ(tile->editing(), !c.returnSaves);
        if (!c.returnSaves) {
            EXPECT_EQ(c.list(), original);
            tile->editor()->saveButton()->click();
            EXPECT_FALSE(tile->editing());
        }
        // Checked before any waiting: the save itself changes the list, not the answer that
        // arrives later.
        EXPECT_NE(c.list(), original);
        ASSERT_TRUE(waitUntil([&] { return fx.idle(); }));
        tile->editButton()->click();
        for (int i = 0; i < c.prefill.size(); ++i)
            EXPECT_EQ(tile->editor()->field(i)->text(), c.prefill[i]);
        tile->setEditing(false);
    }
    EXPECT_EQ(fx.currency->base(), "CHF");
    EXPECT_EQ(fx.currency->targets(), (QStringList{"USD", "EUR", "JPY"}));
}

// A list editor opened from a tile at either edge of the panel stays inside the panel, its arrow
// still on the button it came from.
TEST(MarketWidgets, EditorsStayInsideThePanel)
{
    MarketTiles fx;
    QWidget panel;
    panel.setGeometry(100, 40, 536, 444); // on the test screen (800 × 600)
    panel.show();
    // The editor is a window of its own with a frame in global coordinates, so the panel's
    // rectangle is taken there too.
    const QRect inside(panel.mapToGlobal(QPoint(0, 0)), panel.size());
    for (const char* kind : {"stocks", "crypto", "currency"}) {
        // The second position is 364, which puts the tile's right edge at 520, 16 short of the
        // panel's 536, mirroring the first.
        for (int left : {16, 536 - 16 - 156}) {
            const std::string where = std::string(kind) + " at " + std::to_string(left);
            auto tile = makeTile(fx.env, kind, WidgetSize::wide);
            ASSERT_TRUE(tile) << where;
            // setParent() hides a widget, so show() has to come after it.
            tile->setParent(&panel);
            tile->setGeometry(left, 40, 156, 70);
            tile->show();
            tile->editButton()->click();
            ASSERT_TRUE(tile->editing()) << where;
            const QRect editor = tile->editor()->frameGeometry();
            EXPECT_TRUE(inside.contains(editor)) << where << ": the editor at " << editor.x() << "," << editor.y()
                                                 << " " << editor.width() << "x" << editor.height();
            const int button = tile->editButton()->mapToGlobal(tile->editButton()->rect().center()).x();
            // The button's middle must keep 16 from either side of the editor, which leaves room
            // for the arrow beside the corners.
            EXPECT_GE(button, editor.left() + 16) << where;
            EXPECT_LE(button, editor.right() - 16) << where;
            tile->setEditing(false);
        }
    }
}

TEST(MarketWidgets, AnEmptiedListShowsLoadingThenNoData)
{
    MarketTiles fx;
    auto tile = makeTile(fx.env, "crypto", WidgetSize::tall);
    tile->resize(58, 144);
    tile->show();
    ASSERT_TRUE(waitUntil([&] { return fx.idle(); }));
    tile->editButton()->click();
    tile->editor()->field(0)->clear();
    tile->editor()->saveButton()->click();
    // Read before the event loop runs again, so it is the state the save leaves behind at once.
    EXPECT_EQ(tile->emptyText(), QString::fromUtf8("Loading\u2026"));
    ASSERT_TRUE(waitUntil([&] { return fx.idle(); }));
    EXPECT_EQ(tile->emptyText(), "No data");
}

// Every size of the three lists shows whole rows only (no row cut by the list's lower edge) and
// every text in them, and the title, whole.
TEST(MarketWidgets, ListsShowWholeRowsAndWholeTexts)
{
    MarketTiles fx;
    for (const char* kind : {"stocks", "crypto", "currency"}) {
        const WidgetDefinition* d = WidgetRegistry::definition(QString::fromLatin1(kind));
        ASSERT_NE(d, nullptr);
        for (WidgetSize size : d->metadata.allowedSizes) {
            const std::string where = std::string(kind) + " " + toString(size).toStdString();
            auto tile = makeTile(fx.env, kind, size);
            // The tile's content as the grid lays it out: the tile less its 8-point padding.
            tile->resize(colSpan(size) * 86 - 32, rowSpan(size) * 86 - 32);
            tile->show();
            // An idle store is not enough here: the empty text must be gone as well, or the rows
            // would be missing from the recording.
            ASSERT_TRUE(waitUntil([&] { return fx.idle() && tile->emptyText().isEmpty(); })) << where;
            for (bool scrolled : {false, true}) {
                if (scrolled) {
                    // A single notch, so that a list with more rows than this stops part of the
                    // way, where a row could be cut.
                    QWheelEvent wheel(QPointF(20, 30), tile->mapToGlobal(QPointF(20, 30)), QPoint(), QPoint(0, -120),
                                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
                    QApplication::sendEvent(tile.get(), &wheel);
                }
                const auto texts = TextRecorder::texts(*tile);
                EXPECT_GE(texts.size(), 2) << where;
                // Glyphs of the symbol font are exempt from the check. They are told by family
                // alone, so the size 10 asked for here does not matter.
                for (const TextRecorder::Text& t : texts)
                    EXPECT_TRUE(t.font.family() == Symbols::font(10).family() || t.whole(tile->size()))
                        << where << (scrolled ? " scrolled" : "") << ": \"" << t.text.toStdString() << "\" is cut";
            }
        }
    }
}
