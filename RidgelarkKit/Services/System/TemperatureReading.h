#pragma once
#include <QDateTime>
#include <optional>

// One temperature sample in degrees Celsius: the CPU value (smoothed once published) and the battery's.
struct TemperatureReading {
    std::optional<double> cpuMaxC;
    std::optional<double> batteryC;
    QDateTime timestamp; // when the service took the reading (its wall clock)
    bool operator==(const TemperatureReading&) const = default;
};
