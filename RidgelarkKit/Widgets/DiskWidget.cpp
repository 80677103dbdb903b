/*
 * Describes the disk tile and turns a used share (0 to 1) or a byte count into its colour, status
 * word, text and bar width, without keeping state.
 */
#include "Widgets/DiskWidget.h"

#include "Theme/Theme.h"
#include "Widgets/Symbols.h"

#include <algorithm>
#include <cmath>

WidgetMetadata DiskWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("disk");
    m.displayName = QStringLiteral("Disk");
    m.symbol = sym("internaldrive");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::small;
    m.refresh = RefreshCadence::every(10);
    return m;
}

QColor DiskWidget::tint(double used, const Theme& theme)
{
    // NaN fails both comparisons and would end up red, so it is caught here and gets the accent.
    if (used < 0.8 || std::isnan(used))
        return theme.accent.color();
    if (used < 0.92)
        return QColor(255, 149, 0);
    return QColor(255, 59, 48);
}

QString DiskWidget::status(double used)
{
    return used < 0.8 || std::isnan(used) ? QStringLiteral("Healthy") : QStringLiteral("Watch");
}

QString DiskWidget::gb(std::int64_t bytes)
{
    const double v = double(bytes) / 1e9;
    return v >= 100 ? QString::asprintf("%.0f GB", v) : QString::asprintf("%.1f GB", v);
}

double DiskWidget::barWidth(double used, double width)
{
    const double w = width * used;
    // A share of 0.02 on a width of 100 gives 4, not 2.
    return std::isnan(w) ? 4.0 : std::max(4.0, w);
}
