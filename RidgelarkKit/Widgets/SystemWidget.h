#pragma once
// The CPU and memory tile ("system"): ring gauges with the CPU load (and on wider tiles the
// memory share) in whole percent; the large tile adds a chart of recent CPU load and the memory
// in use. Each tile reads the machine through a SystemReader of its own at every tick.
#include "Widgets/WidgetMetadata.h"

#include <QColor>
#include <QString>
#include <cstdint>

struct Theme;

struct SystemWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    // The whole percentage inside a ring: value × 100 truncated toward zero, 0…100.
    static QString ringText(double value);
    // accent below 0.7, orange below 0.9, red from there.
    static QColor tint(double value, const Theme& theme);
    // "RAM 8.6 / 17 GB": the memory in use and the physical memory in decimal gigabytes.
    static QString ramDetail(double memUsed, std::uint64_t physicalBytes);
};
