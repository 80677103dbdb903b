#pragma once
// CPU temperatures from the machine's temperature sensor services, for machines whose system
// management controller gives none. Each service has a product name; only CPU sensors count.
#include "Platform/System/TemperatureSensors.h"
#include "Services/System/TemperatureReading.h"

#include <functional>
#include <memory>
#include <vector>

class Logger;

class HwmonTemperatures {
public:
    // Product-name words, lower case, tested in this order: any exclusion word leaves the sensor
    // out, otherwise any inclusion word takes it.
    static const QStringList& exclusionWords();
    static const QStringList& inclusionWords();
    static bool isCPUSensorName(const QString& productName);

    // Takes the client's services once; nullptr (after an error line) when they cannot be had.
    static std::unique_ptr<HwmonTemperatures> make(std::shared_ptr<TemperatureSensorClient> client);

    static void warn(const QString& message);
    static QString readName(const TemperatureSensorService& service);
    // The values above 0 and below 120 °C of the CPU sensors, in service order.
    std::vector<double> readCPUSensors();
    // Always a reading: the CPU maximum (outliers rejected) and the fallback's battery value.
    TemperatureReading readTemperatureReading(const std::function<std::optional<double>()>& batteryFallback);

    std::size_t serviceCount() const { return services_.size(); }
    static const Logger& log();

private:
    HwmonTemperatures(std::shared_ptr<TemperatureSensorClient> client,
                std::vector<std::shared_ptr<TemperatureSensorService>> services);
    std::shared_ptr<TemperatureSensorClient> client_;
    std::vector<std::shared_ptr<TemperatureSensorService>> services_;
};
