/*
 * Computes the moon's phase from the date alone and loads today's sunrise and sunset for the place
 * the weather store saved. refresh decides whether a load is due, fetch starts it through the
 * refresh cycle, and load asks the forecast service and passes the answer to decode. Times, their
 * place and the update time change together, and only when an answer holds a sunrise. The moon
 * functions need no network and share no state with the store.
 */
#include "Services/Online/SunMoonStore.h"

#include "Platform/Time/WallClock.h"

#include "Platform/Files/UserDefaults.h"
#include "Services/Online/WeatherStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

namespace {

// The mean length of a lunar month in days. Real months differ from it by some hours, so the ages
// derived from it are approximate.
constexpr double kSynodicMonth = 29.530588853;
constexpr double kSecondsPerDay = 86400;
constexpr qint64 kKnownNewMoonSeconds = 947182440; // 2000-01-06 18:14:00 UTC

// All or nothing: one element that is not a string discards the whole list, while an empty array
// gives an empty list.
std::optional<QStringList> strings(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (!v.isArray())
        return std::nullopt;
    QStringList out;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString())
            return std::nullopt;
        out << e.toString();
    }
    return out;
}

std::optional<QDateTime> firstTime(const QStringList& list, const QTimeZone& zone)
{
    if (list.isEmpty())
        return std::nullopt;
    const QString& text = list.first();
    // Exactly "yyyy-MM-ddTHH:mm", digits only where the pattern has them.
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}$"));
    if (!shape.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(text.mid(11), QStringLiteral("HH:mm"));
    // The pattern checks the shape alone, so "2024-13-40T25:61" gets this far and is refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // The text carries no offset, so the zone decides the instant: "2024-06-21T04:43" in
    // Europe/Berlin, two hours ahead in summer, becomes 02:43 UTC.
    const QDateTime result(date, time, zone);
    return result.isValid() ? std::optional<QDateTime>(result.toUTC()) : std::nullopt;
}

} // namespace

double MoonPhase::age(const QDateTime& date)
{
    const double seconds = static_cast<double>(date.toMSecsSinceEpoch() - kKnownNewMoonSeconds * 1000) / 1000.0;
    const double days = seconds / kSecondsPerDay;
    const double r = std::fmod(days, kSynodicMonth);
    // fmod keeps the sign, so dates before the reference new moon give a negative remainder.
    // Adding one month and reducing again brings both cases into range: one day before gives -1,
    // then 28.53 days, an age of about 0.966; one day after gives 30.53, then 1 day, about 0.034.
    return std::fmod(r + kSynodicMonth, kSynodicMonth) / kSynodicMonth;
}

// The four main phases each get a band 0.07 wide, about two days, centred on 0, 0.25, 0.5 and
// 0.75; the phases between them get 0.18 each. The tests run upwards, so each one needs only its
// upper limit.
QString MoonPhase::nameForAge(double a)
{
    // The new moon's band wraps around the end of the cycle, hence two conditions.
    if (a < 0.035 || a >= 0.965)
        return QStringLiteral("New Moon");
    if (a < 0.215)
        return QStringLiteral("Waxing Crescent");
    if (a < 0.285)
        return QStringLiteral("First Quarter");
    if (a < 0.465)
        return QStringLiteral("Waxing Gibbous");
    if (a < 0.535)
        return QStringLiteral("Full Moon");
    if (a < 0.715)
        return QStringLiteral("Waning Gibbous");
    if (a < 0.785)
        return QStringLiteral("Last Quarter");
    return QStringLiteral("Waning Crescent");
}

QString MoonPhase::name(const QDateTime& date)
{
    return nameForAge(age(date));
}

double MoonPhase::litFraction(const QDateTime& date)
{
    // The factor is two pi, which makes one month a full turn. An age of 0.25 gives a cosine of 0
    // and a lit half; 0.5 gives -1 and a full disc.
    return (1 - std::cos(age(date) * 6.283185307179586)) * 0.5;
}

// The cycle's clock keeps a reference to `clock`, which must therefore outlive the store. Nothing
// is loaded here; the first refresh or fetch does that.
SunMoonStore::SunMoonStore(UserDefaults& defaults, WebClient& web, const WallClock& clock, QObject* parent)
    : QObject(parent), defaults_(defaults), web_(web), clock_(clock),
      cycle_(kMinimumAge, [&clock] { return clock.now(); })
{
}

SunMoonStore::~SunMoonStore() = default;

// Reads the JSON that WeatherStore::choose writes, so the key names must match
// WeatherStore::encodePlace. Region and country are not needed here and are ignored.
SunMoonStore::Place SunMoonStore::loadPlace(const UserDefaults& defaults)
{
    const QVariant saved = defaults.object(QString::fromLatin1(WeatherStore::kPlaceKey));
    if (saved.typeId() == QMetaType::QByteArray) {
        const QJsonDocument doc = QJsonDocument::fromJson(saved.toByteArray());
        const QJsonObject o = doc.object();
        const QJsonValue name = o.value(QStringLiteral("name"));
        const QJsonValue lat = o.value(QStringLiteral("latitude"));
        const QJsonValue lon = o.value(QStringLiteral("longitude"));
        if (doc.isObject() && name.isString() && lat.isDouble() && lon.isDouble())
            return Place{name.toString(), lat.toDouble(), lon.toDouble()};
    }
    return Place{QStringLiteral("Berlin"), 52.52, 13.405};
}

QUrl SunMoonStore::requestUrl(const QUrl& base, const Place& place)
{
    // Otherwise the address would carry "nan" or "inf" as a coordinate.
    if (!std::isfinite(place.latitude) || !std::isfinite(place.longitude))
        return {};
    return WebEndpoint::join(base, QStringLiteral("/v1/forecast?latitude=") + shortestDoubleText(place.latitude)
                                       + QStringLiteral("&longitude=") + shortestDoubleText(place.longitude)
                                       + QStringLiteral("&daily=sunrise,sunset&timezone=auto&forecast_days=1"));
}

SunMoonStore::Times SunMoonStore::decode(const WebResponse& response, const QTimeZone& localZone)
{
    // The HTTP status is not examined; an error answer without the expected fields comes out as
    // empty times.
    if (!response.received)
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(response.body);
    if (!doc.isObject())
        return {};
    const QJsonObject root = doc.object();
    const QJsonValue zoneName = root.value(QStringLiteral("timezone"));
    const QJsonValue daily = root.value(QStringLiteral("daily"));
    if (!zoneName.isString() || !daily.isObject())
        return {};
    const auto sunrises = strings(daily.toObject(), QStringLiteral("sunrise"));
    const auto sunsets = strings(daily.toObject(), QStringLiteral("sunset"));
    if (!sunrises || !sunsets)
        return {};
    QTimeZone zone(zoneName.toString().toUtf8());
    if (!zone.isValid())
        zone = localZone;
    // The two are independent: an empty or malformed sunrise does not remove the sunset. fetch
    // nevertheless publishes nothing without a sunrise.
    return Times{firstTime(*sunrises, zone), firstTime(*sunsets, zone)};
}

std::unique_ptr<PendingWork> SunMoonStore::load(const Place& place, std::function<void(Times)> done) const
{
    const QUrl url = requestUrl(WebEndpoint::base(&defaults_, QString::fromLatin1(WeatherStore::kForecastService),
                                                  QString::fromLatin1(WeatherStore::kForecastBuiltIn)),
                                place);
    if (url.isEmpty()) {
        done({});
        return nullptr;
    }
    return web_.get(url, {}, [this, done = std::move(done)](const WebResponse& response) {
        // The local zone is read when the answer arrives, not when the request goes out.
        done(decode(response, clock_.timeZone()));
    });
}

void SunMoonStore::refresh()
{
    // Checked before the age, so a new place loads even when the times are fresh. timesPlace_
    // changes only on success, so a failed load for the new place is tried again at the next
    // refresh.
    if (timesPlace_ && loadPlace(defaults_) != *timesPlace_) {
        fetch();
        return;
    }
    if (cycle_.isDue(updated_, times_.sunrise.has_value()))
        fetch();
}

void SunMoonStore::fetch()
{
    // One copy goes into both callbacks, so the result is stored with the place it was requested
    // for, even if the saved place changes meanwhile.
    const Place place = loadPlace(defaults_);
    // The name follows the times it belongs to; only while no times are shown does it show the
    // place being asked for at once.
    if (!times_.sunrise && placeName_ != place.name) {
        placeName_ = place.name;
        emit placeNameChanged();
    }
    cycle_.begin<Times>([this, place](std::function<void(Times)> done) { return load(place, std::move(done)); },
                        [this, place](Times result) {
                            // A failed load leaves times, place and update time as they were, so
                            // the next refresh still finds them due.
                            if (!result.sunrise)
                                return;
                            times_ = result;
                            // Set before the signal, so a listener that calls refresh from
                            // timesChanged compares against the new place.
                            timesPlace_ = place;
                            emit timesChanged();
                            if (placeName_ != place.name) {
                                placeName_ = place.name;
                                emit placeNameChanged();
                            }
                            updated_ = cycle_.now();
                            emit updatedChanged();
                        });
}
