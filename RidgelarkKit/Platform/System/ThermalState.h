#pragma once
// The machine's thermal state, derived from the kernel's thermal zones
// (/sys/class/thermal/thermal_zone*: temp and trip_point_*_type / trip_point_*_temp, m°C).
#include <QString>
#include <memory>

enum class ThermalState { nominal, fair, serious, critical, unknown };

class ThermalStateSource {
public:
    virtual ~ThermalStateSource() = default;
    virtual ThermalState current() const = 0;
    static std::unique_ptr<ThermalStateSource> thermalZones(const QString& sysRoot = QStringLiteral("/sys"));
};

// The worst state over every readable zone: at or above a zone's critical trip "Critical", its hot
// trip "Serious", its passive trip "Fair", otherwise "Nominal". No readable zone gives Unknown.
ThermalState readThermalZones(const QString& sysRoot);
