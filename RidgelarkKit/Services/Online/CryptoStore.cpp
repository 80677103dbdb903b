/*
 * Turns a list of coin identifiers into one price request and its answer into coins, which a feed
 * holds and announces through this object's signals. refresh() goes on to fetch() only when the
 * feed says a load is due, while setIDs() calls fetch() directly. fetch() gives the feed a
 * function that runs load(), which builds the address, asks the service and passes the body to
 * decode(). Saved identifiers are not checked when read, so load() and requestUrl() filter them
 * before anything is sent.
 */
#include "Services/Online/CryptoStore.h"

#include "Platform/Files/UserDefaults.h"
#include "Services/Core/EditedList.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <algorithm>

namespace {

// Built on the first call and shared afterwards. The keys are the service's identifiers, which can
// differ from the coin's plain name, as "avalanche-2" for AVAX shows.
const QHash<QString, QString>& tickers()
{
    static const QHash<QString, QString> table{
        {QStringLiteral("bitcoin"), QStringLiteral("BTC")},     {QStringLiteral("ethereum"), QStringLiteral("ETH")},
        {QStringLiteral("solana"), QStringLiteral("SOL")},      {QStringLiteral("cardano"), QStringLiteral("ADA")},
        {QStringLiteral("dogecoin"), QStringLiteral("DOGE")},   {QStringLiteral("ripple"), QStringLiteral("XRP")},
        {QStringLiteral("litecoin"), QStringLiteral("LTC")},    {QStringLiteral("polkadot"), QStringLiteral("DOT")},
        {QStringLiteral("chainlink"), QStringLiteral("LINK")},  {QStringLiteral("avalanche-2"), QStringLiteral("AVAX")},
        {QStringLiteral("tron"), QStringLiteral("TRX")},        {QStringLiteral("monero"), QStringLiteral("XMR")},
    };
    return table;
}

// Keeps order and repeats; removing repeats is left to setIDs().
QStringList validIds(const QStringList& ids)
{
    QStringList out;
    for (const QString& id : ids)
        if (CryptoStore::isValidId(id))
            out << id;
    return out;
}

} // namespace

CryptoStore::CryptoStore(UserDefaults& defaults, WebClient& web, RefreshCycle::Clock clock, QObject* parent)
    : QObject(parent), defaults_(defaults), web_(web),
      feed_(kMinimumAge, std::move(clock),
            {[this] { emit coinsChanged(); }, [this] { emit updatedChanged(); }, [this] { emit loadingChanged(); }})
{
    const auto saved = EditedList::read(defaults_, QString::fromLatin1(kIdsKey));
    // Taken as saved; identifiers of another form are never sent (see requestUrl).
    ids_ = saved && !saved->isEmpty() ? *saved : defaultIds();
}

CryptoStore::~CryptoStore() = default;

QStringList CryptoStore::defaultIds()
{
    return {QStringLiteral("bitcoin"), QStringLiteral("ethereum"), QStringLiteral("solana")};
}

bool CryptoStore::isValidId(const QString& id)
{
    // Lower-case ASCII letters, digits and dashes (a plain loop: no regular expression engine
    // loads for it).
    return !id.isEmpty() && std::all_of(id.cbegin(), id.cend(), [](QChar c) {
        // Ranges of character codes are compared because QChar::isLower() and isDigit() also
        // accept letters and digits outside ASCII. "Bitcoin" fails on its capital, which is why
        // setIDs() lower-cases first.
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
    });
}

QString CryptoStore::ticker(const QString& id)
{
    return tickers().value(id, id.toUpper());
}

QUrl CryptoStore::requestUrl(const QUrl& base, const QStringList& ids)
{
    // Filtered here as well as in load(), so a direct caller gets the same guarantee: "bitcoin"
    // and "bit coin" together ask for "bitcoin" alone.
    const QStringList valid = validIds(ids);
    if (valid.isEmpty())
        return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("ids"), valid.join(QLatin1Char(',')));
    query.addQueryItem(QStringLiteral("vs_currencies"), QStringLiteral("usd"));
    query.addQueryItem(QStringLiteral("include_24hr_change"), QStringLiteral("true"));
    return WebEndpoint::join(base, QStringLiteral("/api/v3/simple/price?") + query.toString(QUrl::FullyEncoded));
}

QList<CryptoStore::Coin> CryptoStore::decode(const QByteArray& body, const QStringList& ids)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    const QJsonObject root = doc.object();
    QList<Coin> coins;
    // The loop follows the identifiers and not the object, because QJsonObject orders its keys
    // itself and the user's order would be lost.
    for (const QString& id : ids) {
        const QJsonValue entry = root.value(id);
        if (!entry.isObject())
            continue;
        const QJsonObject o = entry.toObject();
        const QJsonValue usd = o.value(QStringLiteral("usd"));
        if (!usd.isDouble())
            continue;
        const QJsonValue change = o.value(QStringLiteral("usd_24h_change"));
        if (!change.isDouble() && !change.isNull() && !change.isUndefined())
            continue; // a change of another type: this coin's entry is broken
        coins << Coin{id, ticker(id), usd.toDouble(), change.isDouble() ? change.toDouble() : 0.0};
    }
    return coins;
}

std::unique_ptr<PendingWork> CryptoStore::load(const QStringList& ids, std::function<void(QList<Coin>)> done) const
{
    // One filtered list serves both the request and the decoding, so the answer is searched only
    // for coins that were asked for.
    const QStringList valid = validIds(ids);
    const QUrl url = requestUrl(WebEndpoint::base(&defaults_, QString::fromLatin1(kService), QString::fromLatin1(kBuiltIn)), valid);
    if (url.isEmpty()) {
        // Here the callback runs before load() returns, and the null result means that no work is
        // pending. A caller must be ready for the answer to arrive before the handle.
        done({});
        return nullptr;
    }
    // The status is not looked at: an error answer does not have the shape of prices.
    return web_.get(url, {}, [valid, done = std::move(done)](const WebResponse& response) {
        // No answer and an unreadable body both arrive as an empty list, so the receiver cannot
        // tell them apart.
        done(response.received ? decode(response.body, valid) : QList<Coin>());
    });
}

void CryptoStore::refresh()
{
    if (feed_.isDue())
        fetch();
}

void CryptoStore::fetch()
{
    // The identifiers are copied, so this load keeps the list it was started with even if setIDs()
    // replaces ids_ meanwhile.
    feed_.fetch([this, ids = ids_](std::function<void(QList<Coin>)> done) { return load(ids, std::move(done)); });
}

void CryptoStore::setIDs(const QString& text)
{
    QStringList pieces;
    // Pieces of another form are dropped without notice. If none is left, the list becomes empty
    // and load() answers at once without asking the service.
    for (const QString& piece : EditedList::split(text.toLower()))
        if (isValidId(piece))
            pieces << piece;
    // Repeats go before the cap, so they take up none of the eight places: nine pieces with one
    // repeated still give eight coins.
    ids_ = EditedList::capped(EditedList::unique(pieces));
    emit idsChanged();
    EditedList::write(defaults_, QString::fromLatin1(kIdsKey), ids_);
    feed_.forgetUpdated();
    // Has to follow the assignment to ids_, because the test reads the new list.
    feed_.keepOnly([this](const Coin& coin) { return ids_.contains(coin.id); });
    fetch();
}
