#pragma once
// The machine's power supplies (/sys/class/power_supply): each supply's uevent, read once per
// reading, and the description the battery readers look at, built from the kernel's
// POWER_SUPPLY_* fields.
#include <QMap>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <vector>

struct PowerSupply {
    QString name;                   // the folder name, e.g. "BAT0", "AC"
    QMap<QString, QString> fields;  // uevent POWER_SUPPLY_* lines without the prefix: "TYPE" → "Battery"
};

class PowerSupplySource {
public:
    virtual ~PowerSupplySource() = default;
    // Every supply whose uevent could be read, in natural name order (BAT0 before BAT1, BAT2
    // before BAT10); one read of each uevent.
    virtual std::vector<PowerSupply> supplies() const = 0;
    // The `temp` attribute (tenths of a degree Celsius) of the first BAT* supply that has one, else
    // of the first battery; nullopt without one.
    virtual std::optional<qint64> batteryTemperatureTenths() const = 0;

    static std::unique_ptr<PowerSupplySource> sysfs(const QString& sysRoot = QStringLiteral("/sys"));
};

namespace PowerSupplyMapping {
// The batteries that power the system, in the supplies' order: of type Battery, present, and not
// a mouse's or headset's (scope Device).
std::vector<const PowerSupply*> systemBatteries(const std::vector<PowerSupply>& supplies);

// The machine's battery: the first supply of type Battery that is present and powers the
// system (a mouse's or headset's battery has scope Device and is passed over). nullptr when none.
const PowerSupply* firstBattery(const std::vector<PowerSupply>& supplies);

// The machine's power source, all its batteries together, under the keys the battery reader reads:
// "Current Capacity" and "Max Capacity" (energies or charges summed over the batteries, each one's
// amount clamped to 0…its full amount; else the capacity percentages over 100 each), "Is Charging",
// "Power Source State" ("AC Power" while a Mains or USB supply is online, else "Battery Power"),
// "Time to Empty" and "Time to Full Charge" (minutes, only with an estimate). nullopt without a battery.
std::optional<QVariantMap> powerSourceDescription(const std::vector<PowerSupply>& supplies);

// The battery's capacity record under the keys the health reader reads: "CycleCount",
// "DesignCapacity" and "MaxCapacity" (both energy or both charge). nullopt without a battery.
std::optional<QVariantMap> smartBatteryProperties(const std::vector<PowerSupply>& supplies);

// Parses one uevent text into its POWER_SUPPLY_* fields.
QMap<QString, QString> parseUevent(const QString& text);
}
