/*
 * Turns an uptime in seconds and a set of machine facts into the label and value pairs of the
 * system information tile. The tile size decides how many pairs there are, and two helpers word
 * the uptime and the host name. No state is kept, so the same arguments give the same rows.
 */
#include "Widgets/SystemInfoWidget.h"

#include "Platform/CheckedConversion.h"
#include "Platform/SystemCounters.h"
#include "Widgets/Symbols.h"

#include <cmath>

WidgetMetadata SystemInfoWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("sysinfo");
    m.displayName = QStringLiteral("System Info");
    m.symbol = sym("macbook");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large, WidgetSize::tall, WidgetSize::huge};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::every(5);
    return m;
}

QString SystemInfoWidget::uptimeString(double seconds)
{
    // The fraction is dropped first; a value that cannot be converted counts as 0, and a negative
    // one is raised to 0.
    const std::int64_t s = std::max<std::int64_t>(0, CheckedConversion::roundedInt64(std::trunc(seconds)).value_or(0));
    const std::int64_t d = s / 86400;
    const std::int64_t h = (s % 86400) / 3600;
    const std::int64_t m = (s % 3600) / 60;
    if (s < 3600)
        return QStringLiteral("%1m").arg(m);
    if (s < 86400)
        return QStringLiteral("%1h %2m").arg(h).arg(m);
    // The two largest units are enough here: 90061 seconds give d = 1, h = 1 and m = 1, shown as
    // "1d 1h".
    return QStringLiteral("%1d %2h").arg(d).arg(h);
}

QString SystemInfoWidget::deviceName(const QString& hostName)
{
    QString name = hostName;
    // remove edits the string in place, hence the copy.
    return name.remove(QStringLiteral(".local"), Qt::CaseSensitive);
}

std::vector<std::pair<QString, QString>> SystemInfoWidget::rows(WidgetSize size, double uptimeSeconds,
                                                                  const MachineFacts& facts)
{
    std::vector<std::pair<QString, QString>> r;
    r.emplace_back(QStringLiteral("Uptime"), uptimeString(uptimeSeconds));
    r.emplace_back(QStringLiteral("OS"), facts.osName);
    // A wide tile stops at two rows.
    if (size == WidgetSize::tall || size == WidgetSize::large || size == WidgetSize::huge)
        r.emplace_back(QStringLiteral("Device"), deviceName(facts.hostName));
    if (size == WidgetSize::huge)
        r.emplace_back(QStringLiteral("Chip"), facts.chip.isEmpty() ? QStringLiteral("\u2014") : facts.chip);
    return r;
}
