/*
 * Describes the CPU and memory tile and turns its readings, fractions where 1 means full, into
 * ring text, a load colour and a memory line. The functions keep no state.
 */
#include "Widgets/SystemWidget.h"

#include "Platform/CheckedConversion.h"
#include "Theme/Theme.h"
#include "Widgets/Symbols.h"

#include <cmath>

WidgetMetadata SystemWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("system");
    m.displayName = QStringLiteral("CPU / RAM");
    m.symbol = sym("cpu");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::every(2);
    return m;
}

QString SystemWidget::ringText(double value)
{
    // Truncation holds back "100" until the value is full: 0.999 gives 99.
    return QString::number(CheckedConversion::clampedInt(std::trunc(value * 100), 0, 100, 0));
}

QColor SystemWidget::tint(double value, const Theme& theme)
{
    // NaN fails both comparisons, so without its own test it would end up red.
    if (value < 0.7 || std::isnan(value))
        return theme.accent.color();
    if (value < 0.9)
        return QColor(255, 149, 0);
    return QColor(255, 59, 48);
}

QString SystemWidget::ramDetail(double memUsed, std::uint64_t physicalBytes)
{
    const double total = double(physicalBytes) / 1e9;
    return QString::asprintf("RAM %.1f / %.0f GB", memUsed * total, total);
}
