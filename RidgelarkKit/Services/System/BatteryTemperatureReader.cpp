/*
 * Converts a raw tenths value to degrees Celsius, telling kelvin from Celsius by size alone, and
 * drops results outside the accepted range.
 */
#include "Services/System/BatteryTemperatureReader.h"

#include "Platform/System/PowerSupplies.h"

namespace BatteryTemperatureReader {

std::optional<double> fromTenths(qint64 tenths)
{
    double t = double(tenths) / 10.0;
    // 3015 becomes 301.5, is taken as kelvin and ends as 28.35; 285 is simply 28.5.
    if (t > 200.0)
        t -= 273.15;
    if (t > -10.0 && t < 80.0)
        return t;
    return std::nullopt;
}

std::optional<double> readFromPowerSupply(const PowerSupplySource& source)
{
    const auto tenths = source.batteryTemperatureTenths();
    return tenths ? fromTenths(*tenths) : std::nullopt;
}

} // namespace BatteryTemperatureReader
