#pragma once
// The machine's power supplies (/sys/class/power_supply): each supply's uevent, read once per
// reading, and the description the battery readers look at, built from the kernel's
// POWER_SUPPLY_* fields.
#include <QMap>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

struct PowerSupply {
    QString name;                   // the folder name, e.g. "BAT0", "AC"
    QMap<QString, QString> fields;  // uevent POWER_SUPPLY_* lines without the prefix: "TYPE" → "Battery"
};

// The machine's batteries together, from their uevents.
struct PowerSourceState {
    // The amount stored and the full amount: energies (ENERGY_NOW / ENERGY_FULL, µWh) or charges
    // (CHARGE_NOW / CHARGE_FULL, µAh) summed over the batteries, each one's amount clamped to
    // 0…its full amount; else the CAPACITY percentages summed, over 100 each. Both or neither.
    std::optional<qint64> amountNow;
    std::optional<qint64> amountFull;
    bool charging = false;       // a battery's STATUS is Charging
    bool externalPower = false;  // a Mains or USB supply is ONLINE
    // Minutes, only with an estimate: to empty while discharging, to full while charging (the
    // driver's TIME_TO_*_NOW for a single battery, else from the amounts and the rate).
    std::optional<qint64> minutesToEmpty;
    std::optional<qint64> minutesToFull;
    bool operator==(const PowerSourceState&) const = default;
};

// The first battery's wear: its CYCLE_COUNT and its full amount now and by design (both
// energies, ENERGY_FULL / ENERGY_FULL_DESIGN, or both charges; or neither).
struct BatteryCapacity {
    std::optional<qint64> cycleCount;
    std::optional<qint64> full;
    std::optional<qint64> designFull;
    bool operator==(const BatteryCapacity&) const = default;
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

// The machine's power source, all its batteries together. nullopt without a battery.
std::optional<PowerSourceState> powerSourceState(const std::vector<PowerSupply>& supplies);

// The machine's battery's capacities. nullopt without a battery.
std::optional<BatteryCapacity> batteryCapacity(const std::vector<PowerSupply>& supplies);

// Parses one uevent text into its POWER_SUPPLY_* fields.
QMap<QString, QString> parseUevent(const QString& text);
}
