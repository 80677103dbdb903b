#pragma once
// The user's ticker symbols (kept in "ridgelark.stocks.symbols") with the latest quote of each
// from the chart service, requested one symbol after another. Loads follow the shared refresh
// cycle with a minimum age of 60 s. A load publishes the quotes of the symbols that loaded; when
// none did (no network), the last quotes stay and nothing is reported.
#include "Services/Online/MarketFeed.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class UserDefaults;
class WebClient;

class StocksStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList symbols READ symbols NOTIFY symbolsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QList<Quote> quotes READ quotes NOTIFY quotesChanged)
    Q_PROPERTY(std::optional<QDateTime> updated READ updated NOTIFY updatedChanged)

public:
    static constexpr const char* kSymbolsKey = "ridgelark.stocks.symbols";
    static constexpr double kMinimumAge = 60;
    static constexpr const char* kService = "stocks";
    static constexpr const char* kBuiltIn = "https://query1.finance.yahoo.com";
    // The chart service answers only requests that present themselves as a browser.
    static constexpr const char* kUserAgent = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15";

    struct Quote {
        QString symbol; // as held in the list, not as sent
        double price = 0;
        double change = 0;
        double changePercent = 0;
        std::optional<QString> currency;
        bool operator==(const Quote&) const = default;
    };

    // Reads the saved list (the default list when it is missing, empty or not all strings).
    // `web` asks the service; it must outlive the store.
    StocksStore(UserDefaults& defaults, WebClient& web, RefreshCycle::Clock clock, QObject* parent = nullptr);
    ~StocksStore() override;

    const QList<Quote>& quotes() const { return feed_.items(); }
    const QStringList& symbols() const { return symbols_; }
    const std::optional<QDateTime>& updated() const { return feed_.updated(); }
    bool loading() const { return feed_.loading(); }

    // Loads when no load is running and the quotes are missing or at least 60 s old.
    void refresh();
    // Starts a new load for the current list, cancelling the running one.
    void fetch();
    // Replaces the list from typed text (split, upper-cased, "." and ".." refused, no repeats,
    // at most eight), saves it, keeps the quotes of the symbols still listed and loads at once.
    void setSymbols(const QString& text);

    static QStringList defaultSymbols();
    // The symbol as one path segment: every character but letters, digits, "-._~" and
    // "!$&'()*+,;=:@" is percent-encoded ("^GSPC" becomes "%5EGSPC"). Empty for "", "." and "..",
    // which would name another path.
    static QString pathSegment(const QString& symbol);
    // The chart request for one symbol; empty when the symbol or the address cannot be used.
    static QUrl quoteUrl(const QUrl& base, const QString& symbol);
    // The quote of an answer for `symbol`; nullopt when it does not decode or has no usable price.
    static std::optional<Quote> decodeQuote(const QByteArray& body, const QString& symbol);

    std::unique_ptr<PendingWork> fetchQuote(const QString& symbol, std::function<void(std::optional<Quote>)> done) const;
    // Every symbol in turn, one request at a time; `done` gets the quotes that loaded.
    std::unique_ptr<PendingWork> loadAll(const QStringList& symbols, std::function<void(QList<Quote>)> done) const;

signals:
    void quotesChanged();
    void symbolsChanged();
    void updatedChanged();
    void loadingChanged();

private:
    UserDefaults& defaults_;
    WebClient& web_;
    QStringList symbols_;
    MarketFeed<Quote> feed_;
};
