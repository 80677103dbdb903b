/*
 * Rates each thermal zone by the most severe trip point its temperature has reached, then reports
 * the worst zone. The source object keeps only the root path and reads the files again on each
 * call, so no state is carried between readings and a zone that cools down can lower the next
 * result.
 */
#include "Platform/System/ThermalState.h"

#include "Platform/System/SysfsFiles.h"

namespace {

class ThermalZones final : public ThermalStateSource {
public:
    explicit ThermalZones(QString root) : root_(std::move(root)) {}
    ThermalState current() const override { return readThermalZones(root_); }

private:
    QString root_;
};

// Ranks the states for comparison, since the enum declares unknown last and its raw values would
// place it above critical.
int severity(ThermalState s)
{
    switch (s) {
    case ThermalState::unknown: return 0;
    case ThermalState::nominal: return 1;
    case ThermalState::fair: return 2;
    case ThermalState::serious: return 3;
    case ThermalState::critical: return 4;
    }
    return 0;
}

} // namespace

ThermalState readThermalZones(const QString& sysRoot)
{
    const QString thermal = sysRoot + QStringLiteral("/class/thermal/");
    ThermalState worst = ThermalState::unknown;
    for (const QString& zone : SysfsFiles::entries(thermal, QStringLiteral("thermal_zone"))) {
        const QString folder = thermal + zone + u'/';
        const auto temp = SysfsFiles::readInteger(folder + QStringLiteral("temp"));
        if (!temp)
            continue;
        // A readable temperature alone is worth nominal, even when the zone has no trip points.
        ThermalState state = ThermalState::nominal;
        for (const QString& entry : SysfsFiles::entries(folder, QStringLiteral("trip_point_"))) {
            const auto number = SysfsFiles::numberedName(entry, u"trip_point_", u"_type");
            if (!number)
                continue;
            const QString type = SysfsFiles::readText(folder + entry, 64).value_or(QString()).trimmed();
            const auto trip = SysfsFiles::readInteger(folder + QStringLiteral("trip_point_%1_temp").arg(*number));
            // Trips at zero or below are ignored. At 95000 with a passive trip of 90000 and a
            // critical one of 105000, only the passive trip counts and the zone is fair.
            if (!trip || *trip <= 0 || *temp < *trip)
                continue;
            ThermalState reached = ThermalState::nominal;
            if (type == QLatin1String("critical"))
                reached = ThermalState::critical;
            else if (type == QLatin1String("hot"))
                reached = ThermalState::serious;
            else if (type == QLatin1String("passive"))
                reached = ThermalState::fair;
            if (severity(reached) > severity(state))
                state = reached;
        }
        if (severity(state) > severity(worst))
            worst = state;
    }
    return worst;
}

std::unique_ptr<ThermalStateSource> ThermalStateSource::thermalZones(const QString& sysRoot)
{
    return std::make_unique<ThermalZones>(sysRoot);
}
