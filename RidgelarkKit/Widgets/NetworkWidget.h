#pragma once
// The network tile ("network"): download and upload rates over all interfaces but loopback, and
// on wider tiles a chart of the last 24 download rates. Each tile owns a NetworkReader and reads
// it at every tick.
#include "Widgets/WidgetMetadata.h"

#include <QString>
#include <deque>
#include <vector>

struct NetworkWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    // "1.5 MB/s", "12 KB/s", "999 B/s" (decimal units, printf rounding).
    static QString format(double bytesPerSecond);
    // "1.5M", "12K", "999".
    static QString compact(double bytesPerSecond);
    // The chart's values: the history divided by its peak when that is above 1 byte per second.
    static std::vector<double> chartValues(const std::deque<double>& history);
    // The largest value, 0 for none.
    static double peak(const std::deque<double>& history);

    static constexpr std::size_t historyLimit = 24;
};
