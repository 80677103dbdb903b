/*
 * Turns a battery reading into degrees Celsius, or into nothing when it is missing or implausible.
 * The machine's own reading is first scaled into the record's form, so both ways in share one
 * check of type, unit and range.
 */
#include "Services/BatteryTemperatureReader.h"

#include "Platform/PowerSupplies.h"

#include <cmath>

namespace BatteryTemperatureReader {

std::optional<double> temperatureFromRegistry(const std::optional<QVariantMap>& properties)
{
    if (!properties)
        return std::nullopt;
    const QVariant value = properties->value(QStringLiteral("Temperature"));
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        break;
    default:
        return std::nullopt;
    }
    // 2981 gives 29.81 °C; 29815 gives 298.15, which is over 200 and so becomes 25 °C.
    double t = value.toDouble() / 100.0;
    if (!std::isfinite(t))
        return std::nullopt;
    if (t > 200.0)
        t -= 273.15;
    if (t > -10.0 && t < 80.0)
        return t;
    return std::nullopt;
}

std::optional<double> readFromAppleSmartBattery(const PowerSupplySource& source)
{
    const auto tenths = source.batteryTemperatureTenths();
    if (!tenths)
        return std::nullopt;
    // 312 tenths go in as 3120 and come out as 31.2 °C.
    return temperatureFromRegistry(QVariantMap{{QStringLiteral("Temperature"), double(*tenths) * 10.0}});
}

} // namespace BatteryTemperatureReader
