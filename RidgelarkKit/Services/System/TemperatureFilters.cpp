/*
 * Reduces a set of temperatures to its highest plausible value and smooths successive values with
 * a short median.
 */
#include "Services/System/TemperatureFilters.h"

#include <algorithm>

namespace TemperatureOutlierFilter {

std::optional<double> maxRejectingOutliers(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    std::sort(values.begin(), values.end());
    if (values.size() < 4)
        return values.back();
    // The reference stays fixed while values are dropped. For 40, 50, 52, 55 and 90 it is index 5
    // / 4 = 1, so 50: 90 goes, being 40 above, and 55 is returned.
    const double reference = values[values.size() / 4];
    int removed = 0;
    while (true) {
        const double m = values.back();
        if (m - reference >= 20.0 && removed < 10 && values.size() >= 3) {
            values.pop_back();
            ++removed;
            continue;
        }
        return m;
    }
}

} // namespace TemperatureOutlierFilter

double CPUTemperatureSmoother::push(double value)
{
    const bool full = samples.size() >= std::size_t(std::max(windowSize, 0));
    samples.push_back(value);
    if (full)
        samples.erase(samples.begin());
    std::vector<double> sorted = samples;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty())
        return value;
    // Index 2 / 2 would pick the larger of two; the lower one keeps a spike in the second reading
    // from showing.
    if (sorted.size() == 2)
        return sorted.front();
    return sorted[sorted.size() / 2];
}
