#pragma once
// The battery's charge-cycle count and health (full-charge capacity against design capacity),
// or nothing on a machine without a battery.
#include "Platform/System/PowerSupplies.h"

#include <optional>

struct BatteryHealthSnapshot {
    qint64 cycleCount = 0;
    qint64 healthPercent = 0; // 0…100
    bool operator==(const BatteryHealthSnapshot&) const = default;
};

namespace BatteryHealthReader {
// From the battery's capacities: nothing without both full amounts above zero; no cycle count
// counts as 0.
std::optional<BatteryHealthSnapshot> fromCapacity(const std::optional<BatteryCapacity>& capacity);
std::optional<BatteryHealthSnapshot> read(const PowerSupplySource& source);
}
