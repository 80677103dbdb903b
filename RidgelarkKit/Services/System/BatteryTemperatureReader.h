#pragma once
// The battery's temperature from its power_supply `temp` attribute, in tenths of a degree Celsius
// (or, above 200 °C once divided, tenths of a kelvin).
#include <QtGlobal>
#include <optional>

class PowerSupplySource;

namespace BatteryTemperatureReader {
// The temperature when it lies above -10 and below 80 °C.
std::optional<double> fromTenths(qint64 tenths);
// The machine's battery.
std::optional<double> readFromPowerSupply(const PowerSupplySource& source);
}
