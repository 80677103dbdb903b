/*
 * Loads the rates from one base currency to several targets and keeps them in a feed whose changes
 * become this object's signals. configure() cleans typed text, stores what it accepts and always
 * ends in fetch(); refresh() reaches fetch() only when the feed reports a load as due. From there
 * load() builds the request and decode() picks the wanted rates out of the answer. A rate carries
 * only its target code, so rates held for one base must not outlive a change to another.
 */
#include "Services/Online/CurrencyStore.h"

#include "Platform/Files/UserDefaults.h"
#include "Services/Core/EditedList.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>
#include <algorithm>

namespace {

// Strips spaces and tabs only, where QString::trimmed() would also take line breaks. For " \tusd "
// start stops at 2 and end at 5, which leaves "usd". Text of blanks alone moves start up to end
// and gives an empty string.
QString trimmedOfBlanks(const QString& text)
{
    qsizetype start = 0, end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QStringList validCodes(const QStringList& codes)
{
    QStringList out;
    for (const QString& code : codes)
        if (CurrencyStore::isValidCode(code))
            out << code;
    return out;
}

} // namespace

CurrencyStore::CurrencyStore(UserDefaults& defaults, WebClient& web, RefreshCycle::Clock clock, QObject* parent)
    : QObject(parent), defaults_(defaults), web_(web),
      feed_(kMinimumAge, std::move(clock),
            {[this] { emit ratesChanged(); }, [this] { emit updatedChanged(); }, [this] { emit loadingChanged(); }})
{
    const QVariant savedBase = defaults_.object(QString::fromLatin1(kBaseKey));
    // The type is tested because toString() would also convert a saved number to text. A saved
    // string is taken even when it is no code; requests then stay empty until configure() gets a
    // valid base.
    base_ = savedBase.typeId() == QMetaType::QString ? savedBase.toString() : QStringLiteral("EUR");
    const auto savedTargets = EditedList::read(defaults_, QString::fromLatin1(kTargetsKey));
    // Taken as saved; a value that is no code is never sent (see requestUrl).
    targets_ = savedTargets ? *savedTargets : defaultTargets();
}

CurrencyStore::~CurrencyStore() = default;

QStringList CurrencyStore::defaultTargets()
{
    return {QStringLiteral("USD"), QStringLiteral("GBP"), QStringLiteral("CHF")};
}

bool CurrencyStore::isValidCode(const QString& code)
{
    // Three upper-case ASCII letters.
    return code.size() == 3
        && std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c >= u'A' && c <= u'Z'; });
}

QUrl CurrencyStore::requestUrl(const QUrl& address, const QString& base, const QStringList& targets)
{
    const QStringList valid = validCodes(targets);
    // Both parts are needed. Base "EUR" with targets "USD" and "usd" asks for USD alone, while
    // base "eur" gives no request at all.
    if (!isValidCode(base) || valid.isEmpty())
        return {};
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("from"), base);
    query.addQueryItem(QStringLiteral("to"), valid.join(QLatin1Char(',')));
    return WebEndpoint::join(address, QStringLiteral("/v1/latest?") + query.toString(QUrl::FullyEncoded));
}

QList<CurrencyStore::Rate> CurrencyStore::decode(const QByteArray& body, const QStringList& targets)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return {};
    const QJsonValue ratesValue = doc.object().value(QStringLiteral("rates"));
    if (!ratesValue.isObject())
        return {};
    const QJsonObject rates = ratesValue.toObject();
    // A map of numbers: one value of another type makes the answer unreadable.
    for (auto it = rates.begin(); it != rates.end(); ++it)
        if (!it.value().isDouble())
            return {};
    // Targets the answer does not mention are skipped. With GBP, CHF, USD wanted and {"USD": 1.08,
    // "GBP": 0.85} received, the result is GBP 0.85, then USD 1.08.
    QList<Rate> out;
    for (const QString& code : targets)
        if (rates.contains(code))
            out << Rate{code, rates.value(code).toDouble()};
    return out;
}

std::unique_ptr<PendingWork> CurrencyStore::load(const QString& base, const QStringList& targets,
                                                 std::function<void(QList<Rate>)> done) const
{
    const QStringList valid = validCodes(targets);
    const QUrl url = requestUrl(WebEndpoint::base(&defaults_, QString::fromLatin1(kService), QString::fromLatin1(kBuiltIn)), base, valid);
    if (url.isEmpty()) {
        // The callback runs before load() returns, and null tells the caller that there is nothing
        // to cancel.
        done({});
        return nullptr;
    }
    // The status is not looked at: an error answer has no "rates" in it.
    return web_.get(url, {}, [valid, done = std::move(done)](const WebResponse& response) {
        done(response.received ? decode(response.body, valid) : QList<Rate>());
    });
}

void CurrencyStore::refresh()
{
    if (feed_.isDue())
        fetch();
}

void CurrencyStore::fetch()
{
    // Base and targets are copied together, so a load cannot mix the base of one configuration
    // with the targets of another.
    feed_.fetch([this, base = base_, targets = targets_](std::function<void(QList<Rate>)> done) {
        return load(base, targets, std::move(done));
    });
}

void CurrencyStore::configure(const QString& base, const QString& targets)
{
    const QString typedBase = trimmedOfBlanks(base).toUpper();
    if (isValidCode(typedBase)) {
        // Compared before the assignment below, after which the two would be equal and a change
        // would go unnoticed.
        const bool changed = typedBase != base_;
        base_ = typedBase;
        // Written even when unchanged, so a base that came from the default becomes a saved one
        // once it is typed.
        defaults_.setString(QString::fromLatin1(kBaseKey), base_);
        if (changed) {
            emit baseChanged();
            // The test refuses every rate, which empties the feed without waiting for the new
            // answer.
            feed_.keepOnly([](const Rate&) { return false; });
        }
    }
    QStringList codes;
    for (const QString& piece : EditedList::split(targets.toUpper()))
        if (isValidCode(piece))
            codes << piece;
    codes = EditedList::unique(codes);
    // Uses the base as it stands after the step above, whether or not the typed one was accepted.
    // Done before the cap, so the base takes none of the eight places: with base USD, the codes
    // USD, EUR, EUR, GBP become EUR, GBP.
    codes.removeAll(base_);
    if (!codes.isEmpty()) {
        targets_ = EditedList::capped(codes);
        emit targetsChanged();
        EditedList::write(defaults_, QString::fromLatin1(kTargetsKey), targets_);
    }
    // Runs even when neither input was accepted, so confirming the settings also works as a forced
    // reload.
    feed_.forgetUpdated();
    fetch();
}
