#pragma once
// The disk tile ("disk"): how full the boot volume is, as a ring with the used percentage, the
// free space on a wide tile, and on a large tile a status word, free and total space and a fill
// bar. Read when the tile is built and at every tick; a failed reading at a tick is ignored.
#include "Widgets/WidgetMetadata.h"

#include <QColor>
#include <QString>
#include <cstdint>

struct Theme;

struct DiskWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    // accent below 0.8, orange below 0.92, red from there.
    static QColor tint(double used, const Theme& theme);
    // "Healthy" below 0.8, "Watch" from there.
    static QString status(double used);
    // Decimal gigabytes: "500 GB" from 100 GB on, "99.0 GB" below.
    static QString gb(std::int64_t bytes);
    // The fill bar's width: the used share of `width`, at least 4 points.
    static double barWidth(double used, double width);
};
