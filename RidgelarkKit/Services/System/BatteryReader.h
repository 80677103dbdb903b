#pragma once
// One snapshot of the machine's battery per call: charge, power source and charging state. No
// state between calls, no cache, no log: every failure gives the defined default.
#include "Platform/System/PowerSupplies.h"

#include <optional>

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
// The snapshot for the machine's power source; none gives the no-battery snapshot.
BatterySnapshot fromState(const std::optional<PowerSourceState>& state);
BatterySnapshot read(const PowerSupplySource& source);
}
