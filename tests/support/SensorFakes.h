#pragma once
// Byte-level stand-ins for the temperature sources: a system management controller that answers
// parameter blocks from a key table, sensor services with set values, and a manual clock.
#include "Platform/MachineIdentity.h"
#include "Platform/MonotonicClock.h"
#include "Platform/PowerSupplies.h"
#include "Platform/SmcTransport.h"
#include "Platform/TemperatureSensors.h"
#include "Platform/ThermalState.h"

#include <QByteArray>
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

// The controller's key table and what it does with each command. Shared with the test, so a test
// can change values between calls and look at the blocks that were sent.
struct FakeSmc {
    struct Key {
        std::uint32_t dataSize = 4;
        QByteArray type = "flt ";
        std::uint8_t attributes = 0;
        QByteArray value; // the value bytes as the controller returns them
        bool valueFails = false;
    };
    std::vector<QString> order;   // keys by index (command 8)
    std::map<QString, Key> keys;  // "#KEY" is answered from `order` unless set here
    std::optional<std::uint32_t> keyCount; // overrides the "#KEY" count
    std::uint8_t resultByte = 0;  // put into byte 40 of every reply
    std::size_t replySize = 80;
    int status = 0;
    bool present = true; // open() succeeds
    int opened = 0;      // calls of open()
    std::vector<SmcBlock> requests;

    void addFloat(const QString& key, float celsius);
    static QByteArray floatBytes(float v); // little-endian
    int count(std::uint8_t command) const;
};

class FakeSmcTransport final : public SmcTransport {
public:
    explicit FakeSmcTransport(std::shared_ptr<FakeSmc> smc) : smc_(std::move(smc)) {}
    bool open() override
    {
        ++smc_->opened;
        return smc_->present;
    }
    SmcCallResult call(const SmcBlock& request) override;

private:
    std::shared_ptr<FakeSmc> smc_;
};

class FakeSensorService final : public TemperatureSensorService {
public:
    FakeSensorService(std::optional<QString> name, std::optional<double> value) : name(std::move(name)), value(value) {}
    std::optional<QString> name;
    std::optional<double> value;
    std::optional<double> copyTemperature() override { return value; }
    std::optional<QString> product() const override { return name; }
};

class FakeSensorClient final : public TemperatureSensorClient {
public:
    std::optional<std::vector<std::shared_ptr<TemperatureSensorService>>> services;
    int copied = 0;
    std::optional<std::vector<std::shared_ptr<TemperatureSensorService>>> copyServices() override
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
