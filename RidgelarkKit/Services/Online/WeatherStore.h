#pragma once
// The weather at the user's chosen place: the place (kept in "ridgelark.weather.place"), the
// current conditions from the forecast service, the hits of the last city search and the text of
// the last failed load. Loads follow the shared refresh cycle with a minimum age of 600 s.
#include "Services/Core/RefreshCycle.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <optional>

class UserDefaults;
class WebClient;

namespace WeatherGlyph {
// The symbol name for a weather code; only codes 0, 1 and 2 differ by night.
QString symbol(int code, bool isDay);
// The English label for a weather code ("—" for codes outside the table).
QString label(int code);
}

class WeatherStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessageText NOTIFY errorMessageChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)
    Q_PROPERTY(Place place READ place NOTIFY placeChanged)
    Q_PROPERTY(std::optional<Conditions> conditions READ conditions NOTIFY conditionsChanged)
    Q_PROPERTY(std::optional<QDateTime> updated READ updated NOTIFY updatedChanged)
    Q_PROPERTY(QList<SearchResult> results READ results NOTIFY resultsChanged)

public:
    static constexpr const char* kPlaceKey = "ridgelark.weather.place";
    static constexpr double kMinimumAge = 600;
    static constexpr const char* kForecastService = "forecast";
    static constexpr const char* kGeocodingService = "geocoding";
    static constexpr const char* kForecastBuiltIn = "https://api.open-meteo.com";
    static constexpr const char* kGeocodingBuiltIn = "https://geocoding-api.open-meteo.com";

    struct Place {
        QString name;
        std::optional<QString> region;
        std::optional<QString> country;
        double latitude = 0;
        double longitude = 0;
        bool operator==(const Place&) const = default;
        QString label() const;
    };
    struct Conditions {
        double temperature = 0;
        double high = 0;
        double low = 0;
        int code = 0;
        bool isDay = true;
        double wind = 0;
        bool operator==(const Conditions&) const = default;
    };
    struct SearchResult {
        qint64 id = 0;
        QString name;
        std::optional<QString> region;
        std::optional<QString> country;
        double latitude = 0;
        double longitude = 0;
        bool operator==(const SearchResult&) const = default;
        QString label() const;
    };
    // What a forecast load gives: the conditions, or the failure's code and description.
    struct LoadOutcome {
        std::optional<Conditions> conditions;
        int errorCode = 0;
        QString errorDescription;
    };

    // Reads the saved place (the default place when it is missing or does not decode). Loads nothing.
    // `web` asks the service; it must outlive the store.
    WeatherStore(UserDefaults& defaults, WebClient& web, RefreshCycle::Clock clock, QObject* parent = nullptr);
    ~WeatherStore() override;

    const Place& place() const { return place_; }
    const std::optional<Conditions>& conditions() const { return conditions_; }
    const std::optional<QDateTime>& updated() const { return updated_; }
    bool loading() const { return loading_; }
    const QList<SearchResult>& results() const { return results_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    // A city search is on its way (its hits have not arrived yet).
    bool searching() const { return searching_; }
    QString errorMessageText() const { return errorMessage_.value_or(QString()); }

    // Loads when no load is running and the conditions are missing or at least 600 s old.
    void refresh();
    // Starts a new load for the current place, cancelling the running one.
    void fetch();
    // Searches places for the trimmed query; fewer than 2 characters empties `results` and cancels
    // the running search. Each search supersedes the one before.
    void search(const QString& query);
    // Makes a hit the place, saves it, clears the conditions and loads at once.
    void choose(const SearchResult& result);

    static Place defaultPlace();
    // The saved form: compact JSON with "name", "region" and "country" (only when present),
    // "latitude" and "longitude".
    static QByteArray encodePlace(const Place& place);
    static std::optional<Place> decodePlace(const QByteArray& data);

    // The forecast address for `place` under `base`; empty when it cannot be formed.
    static QUrl forecastUrl(const QUrl& base, const Place& place);
    // The geocoding address for the (already trimmed) query under `base`.
    static QUrl geocodingUrl(const QUrl& base, const QString& query);
    // The answer turned into an outcome: status test, then strict decoding.
    static LoadOutcome decodeForecast(const WebResponse& response);
    // The hits of a geocoding answer; empty for an error status or a body that does not decode
    // (`decodeError` receives the reason for the latter).
    static QList<SearchResult> decodeGeocoding(const WebResponse& response, QString* decodeError = nullptr);

    // The requests themselves, through the shared web client.
    std::unique_ptr<PendingWork> load(const Place& place, std::function<void(LoadOutcome)> done) const;
    std::unique_ptr<PendingWork> geocode(const QString& query, std::function<void(QList<SearchResult>)> done) const;

signals:
    void placeChanged();
    void conditionsChanged();
    void updatedChanged();
    void loadingChanged();
    void resultsChanged();
    void errorMessageChanged();
    void searchingChanged();

private:
    void setLoading(bool value);
    void setErrorMessage(std::optional<QString> value);
    void setResults(QList<SearchResult> value);
    void setSearching(bool value);

    UserDefaults& defaults_;
    WebClient& web_;
    Place place_;
    std::optional<Conditions> conditions_;
    std::optional<QDateTime> updated_;
    bool loading_ = false;
    QList<SearchResult> results_;
    std::optional<QString> errorMessage_;
    bool searching_ = false;
    RefreshCycle cycle_;
    SupersedingLoad search_;
};

// The shortest decimal text that reads back as the same double, as a coordinate is written into a
// request: "52.52", "-0.1278", "10.0", "1e-05".
QString shortestDoubleText(double value);
