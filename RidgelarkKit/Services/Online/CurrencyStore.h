#pragma once
// A base currency and up to eight target currencies (kept in "ridgelark.fx.base" and
// "ridgelark.fx.targets") with the latest rates from the base to each target, loaded from the
// rates service in one request. Loads follow the shared refresh cycle with a minimum age of
// 3600 s; a failed or empty load keeps the last rates and is not reported.
#include "Services/Online/MarketFeed.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

class UserDefaults;
class WebClient;

class CurrencyStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString base READ base NOTIFY baseChanged)
    Q_PROPERTY(QStringList targets READ targets NOTIFY targetsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QList<Rate> rates READ rates NOTIFY ratesChanged)
    Q_PROPERTY(std::optional<QDateTime> updated READ updated NOTIFY updatedChanged)

public:
    static constexpr const char* kBaseKey = "ridgelark.fx.base";
    static constexpr const char* kTargetsKey = "ridgelark.fx.targets";
    static constexpr double kMinimumAge = 3600;
    static constexpr const char* kService = "currency";
    static constexpr const char* kBuiltIn = "https://api.frankfurter.dev";

    struct Rate {
        QString code;
        double value = 0; // units of `code` for one unit of the base
        bool operator==(const Rate&) const = default;
    };

    // Reads the saved base ("EUR" without one) and targets ("USD", "GBP", "CHF" without a list).
    // `web` asks the service; it must outlive the store.
    CurrencyStore(UserDefaults& defaults, WebClient& web, RefreshCycle::Clock clock, QObject* parent = nullptr);
    ~CurrencyStore() override;

    const QString& base() const { return base_; }
    const QStringList& targets() const { return targets_; }
    const QList<Rate>& rates() const { return feed_.items(); }
    const std::optional<QDateTime>& updated() const { return feed_.updated(); }
    bool loading() const { return feed_.loading(); }

    // Loads when no load is running and the rates are missing or at least 3600 s old.
    void refresh();
    // Starts a new load for the current base and targets, cancelling the running one.
    void fetch();
    // Takes the typed base (trimmed of blanks and tabs, upper-cased; kept when it is no code) and
    // targets (split, upper-cased, codes only, no repeats, not the base, at most eight; kept when
    // none remains), saves what changed and loads at once. A new base clears the rates at once:
    // they were rates from the old one.
    void configure(const QString& base, const QString& targets);

    static QStringList defaultTargets();
    // Three letters A to Z.
    static bool isValidCode(const QString& code);
    // The rates request; empty when the base is no code, no target is one, or the address cannot
    // be formed. Targets that are no code are left out.
    static QUrl requestUrl(const QUrl& address, const QString& base, const QStringList& targets);
    // The rates of the answer's "rates" object for `targets`, in their order; empty when the
    // answer does not decode.
    static QList<Rate> decode(const QByteArray& body, const QStringList& targets);

    std::unique_ptr<PendingWork> load(const QString& base, const QStringList& targets,
                                      std::function<void(QList<Rate>)> done) const;

signals:
    void baseChanged();
    void targetsChanged();
    void ratesChanged();
    void updatedChanged();
    void loadingChanged();

private:
    UserDefaults& defaults_;
    WebClient& web_;
    QString base_;
    QStringList targets_;
    MarketFeed<Rate> feed_;
};
