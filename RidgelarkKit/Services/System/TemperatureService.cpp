/*
 * Publishes one temperature reading per successful refresh, trying the SMC reader first and the
 * hwmon reader when that yields nothing. Both readers are built on demand and share the same
 * battery fallback. The CPU value then passes through a median window, which holds values of one
 * source only and is emptied when the source changes or a CPU value is missing. A refresh without
 * a reading leaves the published value as it was.
 */
#include "Services/System/TemperatureService.h"

#include "Platform/Time/MonotonicClock.h"
#include "Platform/System/PowerSupplies.h"
#include "Platform/System/AppleSmcSensors.h"
#include "Platform/System/TemperatureSensors.h"
#include "Platform/Files/UserDefaults.h"
#include "Platform/Time/WallClock.h"
#include "Services/System/BatteryTemperatureReader.h"
#include "Services/System/HwmonTemperatures.h"
#include "Services/System/SmcTemperatures.h"

TemperatureService::TemperatureService(Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources))
{
    // Without a preferences store (a test that does not care) the denylist lives in memory only.
    if (!sources_.defaults) {
        ownDefaults_ = std::make_unique<UserDefaults>(QString());
        sources_.defaults = ownDefaults_.get();
    }
    refresh();
}

TemperatureService::~TemperatureService() = default;

SmcTemperatures* TemperatureService::smcTemperatures()
{
    if (!smcTried_) {
        // Set before the attempt, so sensors that fail to open are not tried again on later
        // refreshes.
        smcTried_ = true;
        if (sources_.smc && sources_.smc->open())
            smc_ = SmcTemperatures::make(sources_.smc,
                                         sources_.identity ? sources_.identity->read() : MachineIdentity{},
                                         *sources_.defaults, *sources_.clock);
    }
    return smc_.get();
}

HwmonTemperatures* TemperatureService::hwmonTemperatures()
{
    if (!hwmonTried_) {
        hwmonTried_ = true;
        hwmon_ = HwmonTemperatures::make(sources_.sensors);
    }
    return hwmon_.get();
}

std::optional<double> TemperatureService::powerSupplyBatteryTemperature() const
{
    if (!sources_.powerSupplies)
        return std::nullopt;
    return BatteryTemperatureReader::readFromPowerSupply(*sources_.powerSupplies);
}

void TemperatureService::refresh()
{
    const auto battery = [this] { return powerSupplyBatteryTemperature(); };
    std::optional<TemperatureReading> reading;
    SensorSource source = SensorSource::smc;
    if (SmcTemperatures* smc = smcTemperatures())
        reading = smc->readTemperatureReading(battery);
    // A reading that holds just a battery value also counts, so the second source is then not
    // asked.
    if (!reading) {
        if (HwmonTemperatures* hwmon = hwmonTemperatures()) {
            reading = hwmon->readTemperatureReading(battery);
            source = SensorSource::hwmon;
        }
    }
    if (!reading)
        return;
    reading->timestamp = sources_.wallClock->now();
    // With 60 and 62 in the window, a first 48 from the other source would come out as 60;
    // clearing makes it 48.
    if (lastSource_ && *lastSource_ != source)
        smoother_.samples.clear();
    lastSource_ = source;
    latest_ = smoothCPUTemperature(*reading);
    emit latestChanged();
}

TemperatureReading TemperatureService::smoothCPUTemperature(TemperatureReading reading)
{
    if (!reading.cpuMaxC) {
        smoother_.samples.clear();
        return reading;
    }
    // A single spike is held back: 50, 80, 52 are published as 50, 50, 52.
    reading.cpuMaxC = smoother_.push(*reading.cpuMaxC);
    return reading;
}

ThermalState TemperatureService::thermalState() const
{
    return sources_.thermalState ? sources_.thermalState->current() : ThermalState::unknown;
}
