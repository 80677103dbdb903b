/*
 * Describes the network tile and turns byte rates into short texts and chart heights, with no
 * state of its own.
 */
#include "Widgets/NetworkWidget.h"

#include "Widgets/Symbols.h"

#include <algorithm>

WidgetMetadata NetworkWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("network");
    m.displayName = QStringLiteral("Network");
    m.symbol = sym("network");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large, WidgetSize::banner};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::every(1);
    return m;
}

// The unit is chosen before rounding, so 999,600 reads "1000 KB/s".
QString NetworkWidget::format(double v)
{
    if (v >= 1'000'000)
        return QString::asprintf("%.1f MB/s", v / 1'000'000);
    if (v >= 1000)
        return QString::asprintf("%.0f KB/s", v / 1000);
    return QString::asprintf("%.0f B/s", v);
}

QString NetworkWidget::compact(double v)
{
    if (v >= 1'000'000)
        return QString::asprintf("%.1fM", v / 1'000'000);
    if (v >= 1000)
        return QString::asprintf("%.0fK", v / 1000);
    return QString::asprintf("%.0f", v);
}

double NetworkWidget::peak(const std::deque<double>& history)
{
    // For an empty range max_element returns the end iterator, which must not be dereferenced.
    return history.empty() ? 0.0 : *std::max_element(history.begin(), history.end());
}

std::vector<double> NetworkWidget::chartValues(const std::deque<double>& history)
{
    const double top = peak(history);
    // Rates of 200 and 50 become 1 and 0.25. With a peak of 1 or less the divisor is 1, which
    // avoids dividing by zero for an idle history and keeps tiny rates from filling the chart.
    const double scale = top > 1 ? top : 1.0;
    std::vector<double> values;
    values.reserve(history.size());
    for (double v : history)
        values.push_back(v / scale);
    return values;
}
