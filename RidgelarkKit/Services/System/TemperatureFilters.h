#pragma once
// Reducing many sensor values to one CPU value, and smoothing that value over a few readings.
#include <optional>
#include <vector>

namespace TemperatureOutlierFilter {
// The largest value once values at least 20 °C above the lower quartile are dropped (at most
// ten of them, and never fewer than three values left). None for no values.
std::optional<double> maxRejectingOutliers(std::vector<double> values);
}

// Median of the last `windowSize` values (the lower of two).
struct CPUTemperatureSmoother {
    std::vector<double> samples;
    int windowSize = 3;

    double push(double value);
};
