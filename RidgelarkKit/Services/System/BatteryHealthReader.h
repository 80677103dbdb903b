#pragma once
// The battery's charge-cycle count and health (full-charge capacity against design capacity),
// or nothing on a machine without a battery.
#include <QVariantMap>
#include <optional>

class PowerSupplySource;

struct BatteryHealthSnapshot {
    qint64 cycleCount = 0;
    qint64 healthPercent = 0; // 0…100
    bool operator==(const BatteryHealthSnapshot&) const = default;
};

namespace BatteryHealthReader {
// From the battery's record ("CycleCount", "DesignCapacity", "AppleRawMaxCapacity" or "MaxCapacity").
std::optional<BatteryHealthSnapshot> fromProperties(const std::optional<QVariantMap>& properties);
std::optional<BatteryHealthSnapshot> read(const PowerSupplySource& source);
}
