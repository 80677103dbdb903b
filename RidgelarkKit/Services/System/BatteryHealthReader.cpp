#include "Services/System/BatteryHealthReader.h"

#include "Platform/CheckedConversion.h"
#include "Platform/PowerSupplies.h"
#include "Services/System/BatteryReader.h"

#include <algorithm>

namespace BatteryHealthReader {

std::optional<BatteryHealthSnapshot> fromProperties(const std::optional<QVariantMap>& properties)
{
    if (!properties)
        return std::nullopt;
    using PowerSourceValues::integer;
    const QVariantMap& p = *properties;
    const qint64 cycles = integer(p, QStringLiteral("CycleCount")).value_or(0);
    const qint64 design = integer(p, QStringLiteral("DesignCapacity")).value_or(0);
    auto max = integer(p, QStringLiteral("AppleRawMaxCapacity"));
    if (!max)
        max = integer(p, QStringLiteral("MaxCapacity"));
    if (!max || design < 1 || *max < 1)
        return std::nullopt;
    const auto health = CheckedConversion::roundedInt64(double(*max) / double(design) * 100.0);
    if (!health)
        return std::nullopt;
    return BatteryHealthSnapshot{cycles, std::min<qint64>(*health, 100)};
}

std::optional<BatteryHealthSnapshot> read(const PowerSupplySource& source)
{
    return fromProperties(PowerSupplyMapping::smartBatteryProperties(source.supplies()));
}

} // namespace BatteryHealthReader
