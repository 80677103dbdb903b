/*
 * Supplies the graph tile's catalogue facts and the two small calculations behind its legend and
 * grid labels.
 */
#include "Widgets/UsageGraphWidget.h"

#include "Platform/CheckedConversion.h"
#include "Widgets/Symbols.h"

#include <algorithm>

WidgetMetadata UsageGraphWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("usagegraph");
    m.displayName = QStringLiteral("CPU / RAM Graph");
    m.symbol = sym("chart.xyaxis.line");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large, WidgetSize::banner, WidgetSize::wideTall, WidgetSize::huge};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::every(2);
    return m;
}

QString UsageGraphWidget::legendText(double value)
{
    return QString::number(CheckedConversion::clampedInt(value * 100, 0, 100, 0)) + QLatin1Char('%');
}

double UsageGraphWidget::labelCentreY(double f, double height)
{
    const double y = (1 - f) * height;
    // With a height of 100, f = 1 gives y = 0, moved to 6. Below a height of 12 the bottom limit
    // wins.
    return std::min(std::max(y, 6.0), height - 6);
}
