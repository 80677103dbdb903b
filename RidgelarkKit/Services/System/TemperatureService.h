#pragma once
// The machine's temperatures as one published value: the hottest CPU sensor (outliers rejected,
// median of the last three readings) and the battery. The controller sensors are asked first;
// the temperature sensor services only when those give nothing. The service has no timer: it
// reads once when built and then whenever a temperature tile calls refresh() on a tick.
#include "Platform/System/MachineIdentity.h"
#include "Platform/System/ThermalState.h"
#include "Platform/Files/UserDefaults.h"
#include "Services/System/TemperatureFilters.h"
#include "Services/System/TemperatureReading.h"

#include <QObject>
#include <functional>
#include <memory>
#include <optional>

class HwmonTemperatures;
class MachineIdentitySource;
class MonotonicClock;
class WallClock;
class PowerSupplySource;
class AppleSmcSensors;
class SmcTemperatures;
class TemperatureSensorClient;
class ThermalStateSource;
class UserDefaults;

class TemperatureService : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<TemperatureReading> latest READ latest NOTIFY latestChanged)
public:
    struct Sources {
        // Each reader is made at most once, on the first refresh that needs it.
        std::shared_ptr<AppleSmcSensors> smc;
        std::shared_ptr<TemperatureSensorClient> sensors;
        std::shared_ptr<MachineIdentitySource> identity;
        std::shared_ptr<PowerSupplySource> powerSupplies;
        std::shared_ptr<ThermalStateSource> thermalState;
        UserDefaults* defaults = nullptr;      // an in-memory store when null
        const MonotonicClock* clock = nullptr; // required: the steady clock of the calibration
        const WallClock* wallClock = nullptr;  // required: stamps the readings
    };

    // Takes the first reading before returning.
    explicit TemperatureService(Sources sources, QObject* parent = nullptr);
    ~TemperatureService() override;

    const std::optional<TemperatureReading>& latest() const { return latest_; }
    void refresh();
    // The thermal state of the machine, read now.
    ThermalState thermalState() const;

signals:
    // Emitted by every refresh that got a reading, changed or not.
    void latestChanged();

private:
    enum class SensorSource { smc, hwmon };
    TemperatureReading smoothCPUTemperature(TemperatureReading reading);
    SmcTemperatures* smcTemperatures();
    HwmonTemperatures* hwmonTemperatures();
    std::optional<double> powerSupplyBatteryTemperature() const;

    Sources sources_;
    std::optional<TemperatureReading> latest_;
    CPUTemperatureSmoother smoother_{{}, 3};
    std::optional<SensorSource> lastSource_;
    bool smcTried_ = false;
    bool hwmonTried_ = false;
    std::unique_ptr<SmcTemperatures> smc_;
    std::unique_ptr<HwmonTemperatures> hwmon_;
    std::unique_ptr<UserDefaults> ownDefaults_;
};
