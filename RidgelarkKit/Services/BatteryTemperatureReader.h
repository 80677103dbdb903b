#pragma once
// The battery's temperature from its registry record, whose "Temperature" is in hundredths of a
// degree Celsius (or, above 200 °C once divided, hundredths of a kelvin).
#include <QVariantMap>
#include <optional>

class PowerSupplySource;

namespace BatteryTemperatureReader {
// The record's temperature when it lies above -10 and below 80 °C.
std::optional<double> temperatureFromRegistry(const std::optional<QVariantMap>& properties);
// The machine's battery: its `temp` attribute (tenths of °C) given as that record.
std::optional<double> readFromAppleSmartBattery(const PowerSupplySource& source);
}
