#pragma once
// The machine's temperature sensors as a list of services, each with a current temperature
// and a product name. The Linux source is /sys/class/hwmon: one service per temp*_input.
#include <QString>
#include <memory>
#include <optional>
#include <vector>

class TemperatureSensorService {
public:
    virtual ~TemperatureSensorService() = default;
    // The sensor's current temperature in degrees Celsius; nullopt when it gives no reading now.
    virtual std::optional<double> readCelsius() = 0;
    // The sensor's product name; nullopt when it has none.
    virtual std::optional<QString> product() const = 0;
};

class TemperatureSensorClient {
public:
    virtual ~TemperatureSensorClient() = default;
    // The sensor services present now, in a stable order; nullopt when the list cannot be had.
    virtual std::optional<std::vector<std::shared_ptr<TemperatureSensorService>>> sensors() = 0;

    // The hwmon devices under `sysRoot` (class/hwmon/hwmon*/temp*_input, m°C).
    static std::unique_ptr<TemperatureSensorClient> hwmon(const QString& sysRoot = QStringLiteral("/sys"));
};

// The product name a hwmon sensor gets from its driver's name and its label (or, without a label,
// its file stem such as "temp1"): CPU drivers give "CPU <label>", batteries "Battery <label>",
// drives "NAND <label>", graphics adapters "Display <label>", network adapters "WiFi <label>";
// any other driver "<driver> <label>".
QString hwmonProductName(const QString& driver, const QString& label);
