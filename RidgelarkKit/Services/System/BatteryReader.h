#pragma once
// One snapshot of the machine's battery per call: charge, power source and charging state. No
// state between calls, no cache, no log: every failure gives the defined default.
#include <QVariantMap>
#include <optional>

class PowerSupplySource;

struct BatterySnapshot {
    qint64 percent = -1;      // −1 when no power source could be read
    bool isCharging = false;
    bool isPluggedIn = true;
    bool hasBattery = false;
    qint64 timeToEmpty = -1;  // minutes, −1 when absent
    qint64 timeToFull = -1;   // minutes, −1 when absent
    bool operator==(const BatterySnapshot&) const = default;

    static BatterySnapshot noBattery() { return {}; }
};

namespace BatteryReader {
// The snapshot for one power-source description (keys "Current Capacity", "Max Capacity",
// "Power Source State", "Is Charging", "Time to Empty", "Time to Full Charge"); no description
// gives the no-battery snapshot.
BatterySnapshot fromDescription(const std::optional<QVariantMap>& description);
BatterySnapshot read(const PowerSupplySource& source);
}

// Dictionary values as the readers count them: an integer is a number that converts to a 64-bit
// integer without loss, a Boolean a Boolean; anything else is absent.
namespace PowerSourceValues {
std::optional<qint64> integer(const QVariantMap& map, const QString& key);
std::optional<bool> boolean(const QVariantMap& map, const QString& key);
std::optional<QString> string(const QVariantMap& map, const QString& key);
}
