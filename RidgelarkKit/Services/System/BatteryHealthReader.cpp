/*
 * Turns the battery's full-charge and design capacities into a whole health percentage and passes
 * the cycle count along; read fetches the supplies and fromCapacity does the arithmetic.
 */
#include "Services/System/BatteryHealthReader.h"

#include "Platform/Core/CheckedConversion.h"

#include <algorithm>

namespace BatteryHealthReader {

std::optional<BatteryHealthSnapshot> fromCapacity(const std::optional<BatteryCapacity>& capacity)
{
    if (!capacity)
        return std::nullopt;
    const qint64 cycles = capacity->cycleCount.value_or(0);
    const qint64 design = capacity->designFull.value_or(0);
    const auto& full = capacity->full;
    if (!full || design < 1 || *full < 1)
        return std::nullopt;
    const auto health = CheckedConversion::roundedInt64(double(*full) / double(design) * 100.0);
    if (!health)
        return std::nullopt;
    // A full amount of 4500 against a design of 5000 gives 90; 5200 gives 104, which is capped at
    // 100.
    return BatteryHealthSnapshot{cycles, std::min<qint64>(*health, 100)};
}

std::optional<BatteryHealthSnapshot> read(const PowerSupplySource& source)
{
    return fromCapacity(PowerSupplyMapping::batteryCapacity(source.supplies()));
}

} // namespace BatteryHealthReader
