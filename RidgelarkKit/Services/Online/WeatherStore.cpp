/*
 * Holds the chosen weather place and its current conditions, and searches for other places by
 * name. fetch runs load through the refresh cycle, and decodeForecast turns the answer into either
 * conditions or an error; search runs geocode through its own superseding load, and
 * decodeGeocoding yields the hits. choose joins the two paths: it ends the search, saves the hit
 * as the place, clears the old conditions and fetches. The JSON helpers at the top report the
 * first thing that does not fit. Number formatting and the tables for weather codes stand here
 * too.
 */
#include "Services/Online/WeatherStore.h"

#include "Platform/Core/CheckedConversion.h"
#include "Platform/Files/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextBoundaryFinder>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// Writes UTF-8 and flushes at once, so the line shows up even when stdout is a pipe or a file and
// therefore buffered.
void writeOutputLine(const QString& line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// Absent and empty parts are both skipped, so no stray comma appears: "Berlin", an empty region
// and "Germany" give "Berlin, Germany".
QString joinedLabel(const QString& name, const std::optional<QString>& region, const std::optional<QString>& country)
{
    QStringList parts;
    for (const std::optional<QString>& part : {std::optional<QString>(name), region, country})
        if (part && !part->isEmpty())
            parts << *part;
    return parts.join(QStringLiteral(", "));
}

// Counts characters as a reader sees them: an "e" followed by a combining accent is one, though it
// takes two code units. The finder starts at 0 and returns -1 past the end, so an empty text
// counts 0.
int graphemeCount(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() > 0)
        ++count;
    return count;
}

// Strict readers in the manner of a typed JSON decoder: a missing key or a value of the wrong type
// is an error with a short reason.
struct Reader {
    // Empty as long as nothing failed. It is not cleared between calls, so each answer needs a
    // fresh Reader.
    QString error;

    // Returns false so that a reader can record the reason and give up in one statement. Only the
    // first reason is kept, as it names the real cause.
    bool fail(const QString& why)
    {
        if (error.isEmpty())
            error = why;
        return false;
    }
    // The output is written only on success; the reason tells a missing key from one of the wrong
    // type.
    bool object(const QJsonObject& in, const QString& key, QJsonObject& out)
    {
        const QJsonValue v = in.value(key);
        if (!v.isObject())
            return fail(v.isUndefined() ? QStringLiteral("missing \"%1\"").arg(key) : QStringLiteral("\"%1\" is not an object").arg(key));
        out = v.toObject();
        return true;
    }
    bool number(const QJsonObject& in, const QString& key, double& out)
    {
        const QJsonValue v = in.value(key);
        if (!v.isDouble())
            return fail(v.isUndefined() ? QStringLiteral("missing \"%1\"").arg(key) : QStringLiteral("\"%1\" is not a number").arg(key));
        out = v.toDouble();
        return true;
    }
    // JSON has a single number type, so 3.0 counts as the integer 3 while 3.5 is refused.
    bool integer(const QJsonObject& in, const QString& key, qint64& out)
    {
        double d = 0;
        if (!number(in, key, d))
            return false;
        // Whole numbers that fit 64 bits only.
        const auto whole = std::isfinite(d) && std::trunc(d) == d ? CheckedConversion::roundedInt64(d) : std::nullopt;
        if (!whole)
            return fail(QStringLiteral("\"%1\" is not an integer").arg(key));
        out = *whole;
        return true;
    }
    bool string(const QJsonObject& in, const QString& key, QString& out)
    {
        const QJsonValue v = in.value(key);
        if (!v.isString())
            return fail(v.isUndefined() ? QStringLiteral("missing \"%1\"").arg(key) : QStringLiteral("\"%1\" is not a string").arg(key));
        out = v.toString();
        return true;
    }
    // Missing or null is absent; any other non-string is an error.
    bool optionalString(const QJsonObject& in, const QString& key, std::optional<QString>& out)
    {
        const QJsonValue v = in.value(key);
        if (v.isUndefined() || v.isNull()) {
            out.reset();
            return true;
        }
        if (!v.isString())
            return fail(QStringLiteral("\"%1\" is not a string").arg(key));
        out = v.toString();
        return true;
    }
    // Appends to `out`, so the caller passes an empty list. On a failure the numbers before the
    // bad element remain in it; a null element counts as bad too.
    bool numbers(const QJsonObject& in, const QString& key, QList<double>& out)
    {
        const QJsonValue v = in.value(key);
        if (!v.isArray())
            return fail(v.isUndefined() ? QStringLiteral("missing \"%1\"").arg(key) : QStringLiteral("\"%1\" is not an array").arg(key));
        for (const QJsonValue& e : v.toArray()) {
            if (!e.isDouble())
                return fail(QStringLiteral("\"%1\" holds a value that is not a number").arg(key));
            out << e.toDouble();
        }
        return true;
    }
};

// `error` is set exactly when nullopt is returned, and left alone otherwise.
std::optional<QJsonObject> parseObject(const QByteArray& body, QString& error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("The answer is not valid JSON: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    if (!doc.isObject()) {
        error = QStringLiteral("The answer is not a JSON object");
        return std::nullopt;
    }
    return doc.object();
}

} // namespace

// Writes the shortest digits that read back as the same double, in plain notation for exponents
// from -4 to 15 and in scientific notation outside that range. Whole numbers keep ".0". The
// request addresses are built with it, so a coordinate is sent as "52.52" and without any locale's
// decimal comma.
QString shortestDoubleText(double value)
{
    // Handled first because to_chars writes NaN and infinity without an exponent, and the split
    // below relies on finding one.
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-inf") : QStringLiteral("inf");
    if (value == 0)
        return std::signbit(value) ? QStringLiteral("-0.0") : QStringLiteral("0.0");
    char buffer[64];
    // Without a precision argument to_chars picks the shortest form that reads back exactly. That
    // takes at most 24 characters, so the buffer cannot overflow.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    // "d.ddde±XX": split into the sign, the digits and the decimal exponent.
    const size_t e = text.find('e');
    std::string mantissa = text.substr(0, e);
    const int exponent = std::stoi(text.substr(e + 1));
    const bool negative = mantissa.front() == '-';
    if (negative)
        mantissa.erase(0, 1);
    // The point is dropped here and set again below from the exponent: 52.52 arrives as
    // "5.252e+01", which leaves the digits "5252" and the exponent 1.
    std::string digits;
    for (char c : mantissa)
        if (c != '.')
            digits += c;
    std::string out;
    // 0.0001 has the exponent -4 and stays plain; 0.00001 becomes "1e-05" and 1e16 becomes
    // "1e+16". A single digit gets no point.
    if (exponent < -4 || exponent >= 16) {
        out = digits.substr(0, 1);
        if (digits.size() > 1)
            out += '.' + digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        out += exp;
    } else if (exponent < 0) {
        // The exponent gives the zeros after the point: 0.0125 is 1.25e-02, so one zero goes
        // before "125".
        out = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
    } else {
        // One more digit than the exponent stands before the point. 100 has the digit "1" and a
        // length of 3, so it is padded to "100.0"; 13.405 has "13405" and a length of 2, so it is
        // split after "13".
        const size_t intLength = static_cast<size_t>(exponent) + 1;
        if (digits.size() <= intLength)
            out = digits + std::string(intLength - digits.size(), '0') + ".0";
        else
            out = digits.substr(0, intLength) + '.' + digits.substr(intLength);
    }
    return QString::fromStdString((negative ? "-" : "") + out);
}

// Only codes 0 to 2 look different at night. An unknown code gets the plain cloud, the same as
// code 3.
QString WeatherGlyph::symbol(int code, bool isDay)
{
    switch (code) {
    case 0: return isDay ? QStringLiteral("sun.max.fill") : QStringLiteral("moon.stars.fill");
    case 1:
    case 2: return isDay ? QStringLiteral("cloud.sun.fill") : QStringLiteral("cloud.moon.fill");
    case 3: return QStringLiteral("cloud.fill");
    case 45:
    case 48: return QStringLiteral("cloud.fog.fill");
    case 51: case 53: case 55:
    case 56: case 57: return QStringLiteral("cloud.drizzle.fill");
    case 61: case 63: case 65:
    case 66: case 67: return QStringLiteral("cloud.rain.fill");
    case 71: case 73: case 75: case 77:
    case 85: case 86: return QStringLiteral("cloud.snow.fill");
    case 80: case 81: case 82: return QStringLiteral("cloud.heavyrain.fill");
    case 95: return QStringLiteral("cloud.bolt.fill");
    case 96: case 99: return QStringLiteral("cloud.bolt.rain.fill");
    default: return QStringLiteral("cloud.fill");
    }
}

// Takes the same codes as symbol but divides them more finely: 56 and 57 share the drizzle symbol
// yet have their own text. A code added to one table belongs in the other as well; an unknown one
// shows a dash.
QString WeatherGlyph::label(int code)
{
    switch (code) {
    case 0: return QStringLiteral("Clear");
    case 1: return QStringLiteral("Mainly clear");
    case 2: return QStringLiteral("Partly cloudy");
    case 3: return QStringLiteral("Overcast");
    case 45: case 48: return QStringLiteral("Fog");
    case 51: case 53: case 55: return QStringLiteral("Drizzle");
    case 56: case 57: return QStringLiteral("Freezing drizzle");
    case 61: case 63: case 65: return QStringLiteral("Rain");
    case 66: case 67: return QStringLiteral("Freezing rain");
    case 71: case 73: case 75: case 77: return QStringLiteral("Snow");
    case 80: case 81: case 82: return QStringLiteral("Showers");
    case 85: case 86: return QStringLiteral("Snow showers");
    case 95: return QStringLiteral("Thunderstorm");
    case 96: case 99: return QStringLiteral("Thunderstorm, hail");
    default: return QStringLiteral("\u2014");
    }
}

QString WeatherStore::Place::label() const
{
    return joinedLabel(name, region, country);
}

QString WeatherStore::SearchResult::label() const
{
    return joinedLabel(name, region, country);
}

// Only restores the place; the first refresh or fetch loads the weather. A saved value that is not
// a byte array or does not decode gives the default place.
WeatherStore::WeatherStore(UserDefaults& defaults, WebClient& web, RefreshCycle::Clock clock, QObject* parent)
    : QObject(parent), defaults_(defaults), web_(web), cycle_(kMinimumAge, std::move(clock))
{
    const QVariant saved = defaults_.object(QString::fromLatin1(kPlaceKey));
    std::optional<Place> decoded;
    if (saved.typeId() == QMetaType::QByteArray)
        decoded = decodePlace(saved.toByteArray());
    place_ = decoded.value_or(defaultPlace());
}

WeatherStore::~WeatherStore() = default;

// SunMoonStore::loadPlace falls back to the same name and coordinates; changing one alone would
// make the two show different places.
WeatherStore::Place WeatherStore::defaultPlace()
{
    return Place{QStringLiteral("Berlin"), QStringLiteral("State of Berlin"), QStringLiteral("Germany"), 52.52, 13.405};
}

// Absent fields are left out rather than written as null; decodePlace reads both as absent.
// SunMoonStore::loadPlace also reads the name and coordinates from this object, so renaming a key
// affects both stores and the places already saved.
QByteArray WeatherStore::encodePlace(const Place& place)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), place.name);
    if (place.region)
        o.insert(QStringLiteral("region"), *place.region);
    if (place.country)
        o.insert(QStringLiteral("country"), *place.country);
    o.insert(QStringLiteral("latitude"), place.latitude);
    o.insert(QStringLiteral("longitude"), place.longitude);
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// Name and coordinates are required, region and country may be absent. One wrong field refuses the
// whole place, so no half-filled one is used.
std::optional<WeatherStore::Place> WeatherStore::decodePlace(const QByteArray& data)
{
    QString error;
    const auto object = parseObject(data, error);
    if (!object)
        return std::nullopt;
    Reader r;
    Place p;
    if (!r.string(*object, QStringLiteral("name"), p.name) || !r.optionalString(*object, QStringLiteral("region"), p.region)
        || !r.optionalString(*object, QStringLiteral("country"), p.country)
        || !r.number(*object, QStringLiteral("latitude"), p.latitude) || !r.number(*object, QStringLiteral("longitude"), p.longitude))
        return std::nullopt;
    return p;
}

QUrl WeatherStore::forecastUrl(const QUrl& base, const Place& place)
{
    // Non-finite coordinates would be written as "nan" or "inf"; an empty address makes load
    // report an error instead.
    if (!std::isfinite(place.latitude) || !std::isfinite(place.longitude))
        return {};
    return WebEndpoint::join(base, QStringLiteral("/v1/forecast?latitude=") + shortestDoubleText(place.latitude)
                                       + QStringLiteral("&longitude=") + shortestDoubleText(place.longitude)
                                       + QStringLiteral("&current=temperature_2m,is_day,weather_code,wind_speed_10m"
                                                        "&daily=temperature_2m_max,temperature_2m_min&timezone=auto&forecast_days=1"));
}

QUrl WeatherStore::geocodingUrl(const QUrl& base, const QString& query)
{
    // Everything but the unreserved characters is escaped, so "&", "+", "=" or "#" in a city name
    // stay part of the name.
    const QString encoded = QString::fromLatin1(query.toUtf8().toPercentEncoding());
    // Asks for at most six hits. The name is already encoded at this point: "Bad Ems" is sent as
    // "Bad%20Ems".
    return WebEndpoint::join(base, QStringLiteral("/v1/search?name=") + encoded + QStringLiteral("&count=6&language=en&format=json"));
}

// Gives either conditions or an error code with its text. The code tells the stage that failed: -1
// for no answer, the HTTP status for an answer outside 200 to 299, and 4864 for a body that could
// not be read.
WeatherStore::LoadOutcome WeatherStore::decodeForecast(const WebResponse& response)
{
    LoadOutcome out;
    if (!response.received) {
        out.errorCode = -1;
        out.errorDescription = response.error;
        return out;
    }
    if (response.status < 200 || response.status > 299) {
        out.errorCode = response.status;
        out.errorDescription = QStringLiteral("Wetterdienst antwortet mit HTTP %1").arg(response.status);
        return out;
    }
    QString error;
    const auto root = parseObject(response.body, error);
    Reader r;
    QJsonObject current, daily;
    Conditions c;
    qint64 isDay = 0, code = 0;
    QList<double> highs, lows;
    // The chain stops at the first field that fails, so r.error names that field. The values go
    // into locals, and `out` receives conditions only when every field was read.
    if (root && r.object(*root, QStringLiteral("current"), current) && r.number(current, QStringLiteral("temperature_2m"), c.temperature)
        && r.integer(current, QStringLiteral("is_day"), isDay) && r.integer(current, QStringLiteral("weather_code"), code)
        && r.number(current, QStringLiteral("wind_speed_10m"), c.wind) && r.object(*root, QStringLiteral("daily"), daily)
        && r.numbers(daily, QStringLiteral("temperature_2m_max"), highs) && r.numbers(daily, QStringLiteral("temperature_2m_min"), lows)) {
        // The code was read as 64 bits; the check keeps the narrowing below from turning a huge
        // value into some valid weather code.
        if (code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max()) {
            r.fail(QStringLiteral("\"weather_code\" is out of range"));
        } else {
            c.code = static_cast<int>(code);
            // Any value but 1 counts as night.
            c.isDay = isDay == 1;
            // An empty daily list is no error. With a current temperature of 14.5 and no daily
            // values, both high and low become 14.5.
            c.high = highs.isEmpty() ? c.temperature : highs.first();
            c.low = lows.isEmpty() ? c.temperature : lows.first();
            out.conditions = c;
            return out;
        }
    }
    out.errorCode = 4864; // the platform's "data could not be read" code
    // Without a root object the message comes from parseObject; otherwise the Reader holds the
    // reason.
    out.errorDescription = root ? QStringLiteral("The answer could not be read: %1").arg(r.error) : error;
    return out;
}

// An empty list has three causes: an answer without a success status, no "results" at all, which
// means nothing was found, and a body that could not be read. Only the last one sets
// `decodeError`.
QList<WeatherStore::SearchResult> WeatherStore::decodeGeocoding(const WebResponse& response, QString* decodeError)
{
    if (!response.isSuccessStatus())
        return {};
    QString error;
    const auto root = parseObject(response.body, error);
    QList<SearchResult> hits;
    Reader r;
    if (root) {
        const QJsonValue results = root->value(QStringLiteral("results"));
        if (results.isUndefined() || results.isNull())
            return {};
        if (!results.isArray()) {
            r.fail(QStringLiteral("\"results\" is not an array"));
        } else {
            for (const QJsonValue& element : results.toArray()) {
                SearchResult hit;
                if (!element.isObject()) {
                    r.fail(QStringLiteral("a result is not an object"));
                    // Leaving the loop with r.error set drops the hits gathered so far as well:
                    // one bad result refuses the whole answer.
                    break;
                }
                const QJsonObject o = element.toObject();
                if (!r.integer(o, QStringLiteral("id"), hit.id) || !r.string(o, QStringLiteral("name"), hit.name)
                    || !r.number(o, QStringLiteral("latitude"), hit.latitude) || !r.number(o, QStringLiteral("longitude"), hit.longitude)
                    || !r.optionalString(o, QStringLiteral("country"), hit.country) || !r.optionalString(o, QStringLiteral("admin1"), hit.region))
                    break;
                hits << hit;
            }
        }
        if (r.error.isEmpty())
            return hits;
        error = QStringLiteral("The answer could not be read: %1").arg(r.error);
    }
    if (decodeError)
        *decodeError = error;
    return {};
}

std::unique_ptr<PendingWork> WeatherStore::load(const Place& place, std::function<void(LoadOutcome)> done) const
{
    const QUrl url = forecastUrl(WebEndpoint::base(&defaults_, QString::fromLatin1(kForecastService), QString::fromLatin1(kForecastBuiltIn)), place);
    if (url.isEmpty()) {
        // Delivered before this method returns, so a caller must be ready for an answer by the
        // time it calls; fetch sets its flags first for that reason.
        done(LoadOutcome{std::nullopt, 400, QStringLiteral("Ungültige URL")});
        return nullptr;
    }
    return web_.get(url, {}, [done = std::move(done)](const WebResponse& response) { done(decodeForecast(response)); });
}

// Failures are written to the output and delivered as an empty list, so search cannot tell them
// from a name without hits.
std::unique_ptr<PendingWork> WeatherStore::geocode(const QString& query, std::function<void(QList<SearchResult>)> done) const
{
    const QUrl url = geocodingUrl(WebEndpoint::base(&defaults_, QString::fromLatin1(kGeocodingService), QString::fromLatin1(kGeocodingBuiltIn)), query);
    if (url.isEmpty()) {
        done({});
        return nullptr;
    }
    return web_.get(url, {}, [done = std::move(done)](const WebResponse& response) {
        if (!response.received) {
            writeOutputLine(QStringLiteral("WeatherStore: geocode error: ") + response.error);
            done({});
            return;
        }
        QString error;
        QList<SearchResult> hits = decodeGeocoding(response, &error);
        if (!error.isEmpty())
            writeOutputLine(QStringLiteral("WeatherStore: geocode error: ") + error);
        done(std::move(hits));
    });
}

// Leaves a running load alone, where fetch would replace it.
void WeatherStore::refresh()
{
    if (loading_)
        return;
    if (cycle_.isDue(updated_, conditions_.has_value()))
        fetch();
}

void WeatherStore::fetch()
{
    // Copied, so the request keeps this place even if place_ changes before the load starts.
    const Place place = place_;
    // Set before the load begins, because an unusable address answers at once; in the other order
    // the flag would stay on after the load had ended.
    setLoading(true);
    setErrorMessage(std::nullopt);
    cycle_.begin<LoadOutcome>([this, place](std::function<void(LoadOutcome)> done) { return load(place, std::move(done)); },
                              [this](LoadOutcome outcome) {
                                  setLoading(false);
                                  if (outcome.conditions) {
                                      // Conditions and update time change only on success. After a
                                      // failure the earlier conditions stay visible beside the
                                      // error message, and the unchanged time lets the next
                                      // refresh try again.
                                      conditions_ = outcome.conditions;
                                      emit conditionsChanged();
                                      updated_ = cycle_.now();
                                      emit updatedChanged();
                                  } else {
                                      setErrorMessage(outcome.errorDescription);
                                      writeOutputLine(QStringLiteral("WeatherStore: load error: ") + outcome.errorDescription);
                                  }
                              });
}

// Starts a search for the trimmed text and replaces a running one, so only the hits of the latest
// text arrive. Earlier results stay in place until then.
void WeatherStore::search(const QString& query)
{
    const QString trimmed = query.trimmed();
    // Counted in visible characters, so a single accented letter typed as two code points is still
    // too short.
    if (graphemeCount(trimmed) < 2) {
        // A shorter text also ends the running search, so its late hits never replace the empty list.
        search_.cancel();
        setSearching(false);
        setResults({});
        return;
    }
    // Comes before the start, since geocode may deliver at once and the callback then clears the
    // flag.
    setSearching(true);
    search_.start<QList<SearchResult>>(
        [this, trimmed](std::function<void(QList<SearchResult>)> done) { return geocode(trimmed, std::move(done)); },
        [this](QList<SearchResult> hits) {
            // The results are in place before the flag drops, so a listener that reacts to the end
            // of the search reads the new list.
            setResults(std::move(hits));
            setSearching(false);
        });
}

void WeatherStore::choose(const SearchResult& result)
{
    // Ended first, so that late hits cannot refill the list cleared below.
    search_.cancel();
    setSearching(false);
    place_ = Place{result.name, result.region, result.country, result.latitude, result.longitude};
    emit placeChanged();
    defaults_.setData(QString::fromLatin1(kPlaceKey), encodePlace(place_));
    setResults({});
    // The old conditions belong to the previous place. Clearing them before the load keeps them
    // from showing under the new name, also when the load fails.
    conditions_.reset();
    emit conditionsChanged();
    // With no time and no conditions, a refresh after a failed fetch loads again without waiting
    // for the minimum age.
    updated_.reset();
    emit updatedChanged();
    fetch();
}

// Emits on every call, even when the value is the same, as do setErrorMessage and setResults;
// listeners should expect repeated signals.
void WeatherStore::setLoading(bool value)
{
    loading_ = value;
    emit loadingChanged();
}

void WeatherStore::setErrorMessage(std::optional<QString> value)
{
    errorMessage_ = std::move(value);
    emit errorMessageChanged();
}

void WeatherStore::setResults(QList<SearchResult> value)
{
    results_ = std::move(value);
    emit resultsChanged();
}

// Signals only a real change, so typing on during a running search does not emit again.
void WeatherStore::setSearching(bool value)
{
    if (searching_ == value)
        return;
    searching_ = value;
    emit searchingChanged();
}
