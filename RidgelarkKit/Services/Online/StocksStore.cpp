/*
 * Keeps the user's ticker list and loads its quotes one request after another. refresh, fetch and
 * setSymbols lead to feed_.fetch, which starts a QuoteChain through loadAll; the chain calls
 * fetchQuote for each symbol, and decodeQuote turns an answer into a quote or into nothing. The
 * feed holds the quotes, the load time and the loading flag, and its callbacks emit the store's
 * signals. A symbol that fails is left out, so a load of three symbols may publish two quotes.
 */
#include "Services/Online/StocksStore.h"

#include "Platform/Files/UserDefaults.h"
#include "Services/Core/EditedList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>

namespace {

// A missing key and a value of another type both come back as nullopt, so a caller that must tell
// them apart has to check the type itself, as decodeQuote does.
std::optional<double> number(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isDouble() ? std::optional<double>(v.toDouble()) : std::nullopt;
}

// The symbols in turn: each request starts on a later turn of the event loop after the one
// before has answered. Destroying it ends the chain; nothing is delivered afterwards.
class QuoteChain final : public PendingWork {
public:
    QuoteChain(const StocksStore* store, QStringList symbols, std::function<void(QList<StocksStore::Quote>)> done)
        : store_(store), symbols_(std::move(symbols)), done_(std::move(done))
    {
        // The first step is queued too, so even an empty list calls done only after loadAll has
        // handed the chain to its caller.
        QMetaObject::invokeMethod(&context_, [this] { next(); }, Qt::QueuedConnection);
    }

private:
    void next()
    {
        if (index_ >= symbols_.size()) {
            // The callback is moved to a local first, so it stays alive if the receiver destroys
            // the chain during the call.
            auto done = std::move(done_);
            done_ = nullptr;
            if (done)
                done(std::move(quotes_));
            return;
        }
        // The index moves on before the request starts, since fetchQuote may answer at once for a
        // symbol without a usable address.
        const QString symbol = symbols_.at(index_++);
        request_ = store_->fetchQuote(symbol, [this](std::optional<StocksStore::Quote> quote) {
            if (quote)
                quotes_ << *quote;
            // Queued rather than called directly: next() replaces request_, which would otherwise
            // destroy the request whose callback is still running. It also keeps a row of
            // immediate answers from recursing.
            QMetaObject::invokeMethod(&context_, [this] { next(); }, Qt::QueuedConnection);
        });
    }

    QObject context_; // queued steps die with the chain
    const StocksStore* store_;
    QStringList symbols_;
    std::function<void(QList<StocksStore::Quote>)> done_;
    qsizetype index_ = 0;
    QList<StocksStore::Quote> quotes_;
    std::unique_ptr<PendingWork> request_;
};

} // namespace

// The three callbacks follow the field order of MarketFeed's Notify: items, updated, loading.
// Swapping two would compile and emit the wrong signals.
StocksStore::StocksStore(UserDefaults& defaults, WebClient& web, RefreshCycle::Clock clock, QObject* parent)
    : QObject(parent), defaults_(defaults), web_(web),
      feed_(kMinimumAge, std::move(clock),
            {[this] { emit quotesChanged(); }, [this] { emit updatedChanged(); }, [this] { emit loadingChanged(); }})
{
    const auto saved = EditedList::read(defaults_, QString::fromLatin1(kSymbolsKey));
    // Taken as saved; a symbol that cannot be a path segment is never requested (see quoteUrl).
    symbols_ = saved && !saved->isEmpty() ? *saved : defaultSymbols();
}

StocksStore::~StocksStore() = default;

QStringList StocksStore::defaultSymbols()
{
    return {QStringLiteral("AAPL"), QStringLiteral("MSFT"), QStringLiteral("NVDA")};
}

QString StocksStore::pathSegment(const QString& symbol)
{
    // Dots are unreserved and survive the encoding, so these two names have to be refused by hand.
    if (symbol.isEmpty() || symbol == QLatin1String(".") || symbol == QLatin1String(".."))
        return {};
    // The listed characters are kept in addition to the unreserved ones. "/", "?" and "#" are not
    // among them, so "A/B" becomes "A%2FB" and stays one segment.
    return QString::fromLatin1(symbol.toUtf8().toPercentEncoding("!$&'()*+,;=:@"));
}

QUrl StocksStore::quoteUrl(const QUrl& base, const QString& symbol)
{
    const QString segment = pathSegment(symbol);
    if (segment.isEmpty())
        return {};
    return WebEndpoint::join(base, QStringLiteral("/v8/finance/chart/") + segment + QStringLiteral("?range=1d&interval=1d"));
}

std::optional<StocksStore::Quote> StocksStore::decodeQuote(const QByteArray& body, const QString& symbol)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonValue chart = doc.object().value(QStringLiteral("chart"));
    if (!chart.isObject())
        return std::nullopt;
    const QJsonValue result = chart.toObject().value(QStringLiteral("result"));
    if (result.isUndefined() || result.isNull())
        return std::nullopt;
    if (!result.isArray())
        return std::nullopt;
    const QJsonArray results = result.toArray();
    // Every element must carry its "meta" object, as a typed reader would demand.
    for (const QJsonValue& element : results)
        if (!element.isObject() || !element.toObject().value(QStringLiteral("meta")).isObject())
            return std::nullopt;
    if (results.isEmpty())
        return std::nullopt;
    // Only the first result supplies the quote, though the loop above has checked them all.
    const QJsonObject meta = results.first().toObject().value(QStringLiteral("meta")).toObject();
    const QJsonValue currency = meta.value(QStringLiteral("currency"));
    if (!currency.isUndefined() && !currency.isNull() && !currency.isString())
        return std::nullopt;
    // Types are checked before number() reads the values, because number() would take a price sent
    // as text for an absent one and a fallback would silently replace it.
    for (const char* key : {"regularMarketPrice", "previousClose", "chartPreviousClose"}) {
        const QJsonValue v = meta.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull() && !v.isDouble())
            return std::nullopt;
    }
    const auto market = number(meta, "regularMarketPrice");
    const auto previousClose = number(meta, "previousClose");
    const auto chartPrevious = number(meta, "chartPreviousClose");
    // The market price wins, then the previous close, then 0. For the comparison the chart's
    // previous close wins, then the plain one, then the price itself, which gives a change of 0.
    const double price = market ? *market : previousClose.value_or(0);
    const double previous = chartPrevious ? *chartPrevious : previousClose.value_or(price);
    // One positive value is enough; the answer is refused only when neither is above 0.
    if (!(price > 0) && !(previous > 0))
        return std::nullopt;
    Quote q;
    // The symbol as listed, not as the answer spells it, since setSymbols matches quotes to
    // symbols by this text.
    q.symbol = symbol;
    q.price = price;
    q.change = price - previous;
    // A price of 110 against 100 gives a change of 10 and 10 percent. A previous value of 0 gives
    // 0 percent instead of a division by zero.
    q.changePercent = previous != 0 ? q.change / previous * 100 : 0;
    if (currency.isString())
        q.currency = currency.toString();
    return q;
}

std::unique_ptr<PendingWork> StocksStore::fetchQuote(const QString& symbol, std::function<void(std::optional<Quote>)> done) const
{
    const QUrl url = quoteUrl(WebEndpoint::base(&defaults_, QString::fromLatin1(kService), QString::fromLatin1(kBuiltIn)), symbol);
    if (url.isEmpty()) {
        // Without a usable address, done runs before this method returns, and there is no pending
        // work to hold.
        done(std::nullopt);
        return nullptr;
    }
    const WebHeaders headers{{QByteArrayLiteral("User-Agent"), QByteArray(kUserAgent)}};
    // The status is not looked at: an error answer has no quote in it.
    return web_.get(url, headers, [symbol, done = std::move(done)](const WebResponse& response) {
        done(response.received ? decodeQuote(response.body, symbol) : std::nullopt);
    });
}

std::unique_ptr<PendingWork> StocksStore::loadAll(const QStringList& symbols, std::function<void(QList<Quote>)> done) const
{
    return std::make_unique<QuoteChain>(this, symbols, std::move(done));
}

void StocksStore::refresh()
{
    if (feed_.isDue())
        fetch();
}

// The list is copied into the starter, so a running chain keeps the symbols it began with.
void StocksStore::fetch()
{
    // Nothing loaded although something was asked for: the last quotes stay, as stale as they
    // were. An empty list asked for loads as no quotes.
    feed_.fetch([this, symbols = symbols_](std::function<void(QList<Quote>)> done) { return loadAll(symbols, std::move(done)); },
                symbols_.isEmpty());
}

void StocksStore::setSymbols(const QString& text)
{
    QStringList pieces;
    for (const QString& piece : EditedList::split(text)) {
        const QString upper = piece.toUpper();
        if (!upper.isEmpty() && !pathSegment(upper).isEmpty())
            pieces << upper;
    }
    // Repeats go before the cap, so they do not use up places in the list.
    symbols_ = EditedList::capped(EditedList::unique(pieces));
    emit symbolsChanged();
    EditedList::write(defaults_, QString::fromLatin1(kSymbolsKey), symbols_);
    // With the time forgotten, the next refresh loads again even if the fetch below brings
    // nothing.
    feed_.forgetUpdated();
    feed_.keepOnly([this](const Quote& q) { return symbols_.contains(q.symbol); });
    fetch();
}
