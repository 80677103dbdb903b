#pragma once
// Today's sunrise and sunset at the weather place saved by the weather store. Loads follow the
// shared refresh cycle with a minimum age of 1800 s, and start at once when the saved place is
// another one than the shown times belong to. Failures publish nothing and are not reported.
#include "Services/Core/RefreshCycle.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimeZone>
#include <optional>

class WallClock;

class UserDefaults;
class WebClient;

namespace MoonPhase {
// The moon's age on `date` as a fraction of the synodic month, 0 up to (not including) 1.
double age(const QDateTime& date);
// The English name of the phase on `date` ("New Moon", "Waxing Crescent", …).
QString name(const QDateTime& date);
// The lit part of the disc on `date`, 0 at new moon and 1 at full moon.
double litFraction(const QDateTime& date);
// The name for an age in 0…1.
QString nameForAge(double age);
}

class SunMoonStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString placeName READ placeName NOTIFY placeNameChanged)
    Q_PROPERTY(Times times READ times NOTIFY timesChanged)
    Q_PROPERTY(std::optional<QDateTime> updated READ updated NOTIFY updatedChanged)

public:
    static constexpr double kMinimumAge = 1800;

    struct Times {
        std::optional<QDateTime> sunrise;
        std::optional<QDateTime> sunset;
        bool operator==(const Times&) const = default;
    };
    struct Place {
        QString name;
        double latitude = 0;
        double longitude = 0;
        bool operator==(const Place&) const = default;
    };

    // `web` asks the service; it must outlive the store.
    SunMoonStore(UserDefaults& defaults, WebClient& web, const WallClock& clock, QObject* parent = nullptr);
    ~SunMoonStore() override;

    const Times& times() const { return times_; }
    const QString& placeName() const { return placeName_; }
    const std::optional<QDateTime>& updated() const { return updated_; }
    // A load was started and has not delivered yet.
    bool isLoading() const { return cycle_.isRunning(); }

    // Loads when the saved place is not the one the times belong to, when there are no times yet,
    // or when they are at least 1800 s old.
    void refresh();
    // Starts a new load for the saved place, cancelling the running one.
    void fetch();

    // The saved weather place's name and coordinates; Berlin (52.52, 13.405) when it is missing or
    // does not decode.
    static Place loadPlace(const UserDefaults& defaults);
    static QUrl requestUrl(const QUrl& base, const Place& place);
    // The first sunrise and sunset of the answer, read as wall-clock times in the answer's time zone
    // (`localZone` when that is unknown); both absent when the answer does not decode.
    static Times decode(const WebResponse& response, const QTimeZone& localZone);
    std::unique_ptr<PendingWork> load(const Place& place, std::function<void(Times)> done) const;

signals:
    void timesChanged();
    void placeNameChanged();
    void updatedChanged();

private:
    UserDefaults& defaults_;
    WebClient& web_;
    Times times_;
    QString placeName_ = QStringLiteral("Berlin");
    // The place the shown times were loaded for; a place with the same name but other
    // coordinates is another place.
    std::optional<Place> timesPlace_;
    std::optional<QDateTime> updated_;
    const WallClock& clock_;
    RefreshCycle cycle_;
};
