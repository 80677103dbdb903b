#pragma once
// The user's coins (kept in "ridgelark.crypto.ids") with their latest US-dollar price and 24-hour
// change from the coin price service. Loads follow the shared refresh cycle with a minimum age of
// 60 s; a failed or empty load keeps the last prices and is not reported.
#include "Services/Online/MarketFeed.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class UserDefaults;
class WebClient;

class CryptoStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList ids READ ids NOTIFY idsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QList<Coin> coins READ coins NOTIFY coinsChanged)
    Q_PROPERTY(std::optional<QDateTime> updated READ updated NOTIFY updatedChanged)

public:
    static constexpr const char* kIdsKey = "ridgelark.crypto.ids";
    static constexpr double kMinimumAge = 60;
    static constexpr const char* kService = "crypto";
    static constexpr const char* kBuiltIn = "https://api.coingecko.com";

    struct Coin {
        QString id;
        QString symbol;   // the ticker shown
        double price = 0; // US dollars
        double change24h = 0; // percent
        bool operator==(const Coin&) const = default;
    };

    // Reads the saved list (the default list when it is missing, empty or not all strings).
    // `web` asks the service; it must outlive the store.
    CryptoStore(UserDefaults& defaults, WebClient& web, RefreshCycle::Clock clock, QObject* parent = nullptr);
    ~CryptoStore() override;

    const QList<Coin>& coins() const { return feed_.items(); }
    const QStringList& ids() const { return ids_; }
    const std::optional<QDateTime>& updated() const { return feed_.updated(); }
    bool loading() const { return feed_.loading(); }

    // Loads when no load is running and the prices are missing or at least 60 s old.
    void refresh();
    // Starts a new load for the current list, cancelling the running one.
    void fetch();
    // Replaces the list from typed text (lower-cased, split, identifiers of the service's form
    // only, no repeats, at most eight), saves it, keeps the prices of the coins still listed and
    // loads at once.
    void setIDs(const QString& text);

    static QStringList defaultIds();
    // A service identifier: lower-case letters, digits and hyphens, at least one.
    static bool isValidId(const QString& id);
    // The ticker of a known coin, else the identifier in upper case.
    static QString ticker(const QString& id);
    // The price request for the valid identifiers of `ids`; empty when none is valid or the
    // address cannot be formed.
    static QUrl requestUrl(const QUrl& base, const QStringList& ids);
    // The coins of the answer, in the order of `ids`. Each coin is read on its own: a coin
    // without a "usd" number is left out, a missing or null change reads 0.
    static QList<Coin> decode(const QByteArray& body, const QStringList& ids);

    std::unique_ptr<PendingWork> load(const QStringList& ids, std::function<void(QList<Coin>)> done) const;

signals:
    void coinsChanged();
    void idsChanged();
    void updatedChanged();
    void loadingChanged();

private:
    UserDefaults& defaults_;
    WebClient& web_;
    QStringList ids_;
    MarketFeed<Coin> feed_;
};
