#pragma once
// Stand-ins for the temperature sources: the applesmc driver's labelled values, sensor services
// with set values, and a manual clock.
#include "Platform/System/AppleSmcSensors.h"
#include "Platform/System/MachineIdentity.h"
#include "Platform/Time/MonotonicClock.h"
#include "Platform/System/PowerSupplies.h"
#include "Platform/System/TemperatureSensors.h"
#include "Platform/System/ThermalState.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class ManualClock final : public MonotonicClock {
public:
    double now = 1000.0;
    double seconds() const override { return now; }
};

// The applesmc driver's labelled temperatures. Shared with the test, so a test can change values
// between reads and see which keys were read.
struct FakeAppleSmc {
    std::vector<QString> order;       // the keys the driver lists, in its order
    std::map<QString, double> values; // °C by key; a key without a value cannot be read
    bool present = true;              // open() succeeds
    int opened = 0;                   // calls of open()
    std::vector<QString> reads;       // every key read, in order

    void add(const QString& key, double celsius)
    {
        order.push_back(key);
        values[key] = celsius;
    }
};

class FakeAppleSmcSensors final : public AppleSmcSensors {
public:
    explicit FakeAppleSmcSensors(std::shared_ptr<FakeAppleSmc> smc) : smc_(std::move(smc)) {}
    bool open() override
    {
        ++smc_->opened;
        return smc_->present;
    }
    QStringList keys() const override { return QStringList(smc_->order.begin(), smc_->order.end()); }
    std::optional<double> celsius(const QString& key) override
    {
        smc_->reads.push_back(key);
        const auto it = smc_->values.find(key);
        return it == smc_->values.end() ? std::nullopt : std::optional<double>(it->second);
    }

private:
    std::shared_ptr<FakeAppleSmc> smc_;
};

class FakeSensorService final : public TemperatureSensorService {
public:
    FakeSensorService(std::optional<QString> name, std::optional<double> value) : name(std::move(name)), value(value) {}
    std::optional<QString> name;
    std::optional<double> value;
    std::optional<double> readCelsius() override { return value; }
    std::optional<QString> product() const override { return name; }
};

class FakeSensorClient final : public TemperatureSensorClient {
public:
    std::optional<std::vector<std::shared_ptr<TemperatureSensorService>>> services;
    int copied = 0;
    std::optional<std::vector<std::shared_ptr<TemperatureSensorService>>> sensors() override
    {
        ++copied;
        return services;
    }
};

class FakePowerSupplies final : public PowerSupplySource {
public:
    std::vector<PowerSupply> list;
    std::optional<qint64> tenths;
    std::vector<PowerSupply> supplies() const override { return list; }
    std::optional<qint64> batteryTemperatureTenths() const override { return tenths; }
};

class FakeMachineIdentity final : public MachineIdentitySource {
public:
    MachineIdentity identity;
    MachineIdentity read() const override { return identity; }
};

class FakeThermalState final : public ThermalStateSource {
public:
    ThermalState state = ThermalState::nominal;
    ThermalState current() const override { return state; }
};

// The fixture tree of one machine: tests/fixtures/<facility>/<machine>.
QString fixtureRoot(const QString& facility, const QString& machine);
