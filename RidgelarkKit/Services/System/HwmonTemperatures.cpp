/*
 * Chooses CPU sensors by product name and reduces their values to one CPU temperature. make lists
 * the services once and the object keeps that list, so later readings go over the same services
 * and ask the chosen ones for their values again. A reading filters by name, then by range, and
 * passes what is left to the outlier filter; the battery value comes from the caller's function.
 */
#include "Services/System/HwmonTemperatures.h"

#include "Platform/Core/Log.h"
#include "Services/System/TemperatureFilters.h"

const Logger& HwmonTemperatures::log()
{
    static const Logger log(QStringLiteral("IOHIDBridge"));
    return log;
}

const QStringList& HwmonTemperatures::exclusionWords()
{
    // The words must be lower case, because names are lowered before the search; they match
    // anywhere in a name.
    static const QStringList words{"battery", "nand", "ambient", "case", "skin",
                                   "tcal", "tdev", "charger", "wifi", "display"};
    return words;
}

const QStringList& HwmonTemperatures::inclusionWords()
{
    static const QStringList words{"cpu", "pacc", "eacc", "tdie"};
    return words;
}

bool HwmonTemperatures::isCPUSensorName(const QString& productName)
{
    const QString name = productName.toLower();
    // Exclusions go first, so a name such as "CPU case" is left out although it contains "cpu".
    for (const QString& word : exclusionWords())
        if (name.contains(word))
            return false;
    for (const QString& word : inclusionWords())
        if (name.contains(word))
            return true;
    return false;
}

void HwmonTemperatures::warn(const QString& message) { log().error(message); }

std::unique_ptr<HwmonTemperatures> HwmonTemperatures::make(std::shared_ptr<TemperatureSensorClient> client)
{
    if (!client) {
        warn(QStringLiteral("no hwmon sensor client"));
        return nullptr;
    }
    auto services = client->sensors();
    if (!services) {
        warn(QStringLiteral("the hwmon sensors cannot be listed"));
        return nullptr;
    }
    log().info(QStringLiteral("hwmon temperature sensors ready (%1 services)").arg(qsizetype(services->size())));
    // The constructor is private, so std::make_unique could not reach it.
    return std::unique_ptr<HwmonTemperatures>(new HwmonTemperatures(std::move(client), std::move(*services)));
}

HwmonTemperatures::HwmonTemperatures(std::shared_ptr<TemperatureSensorClient> client,
                         std::vector<std::shared_ptr<TemperatureSensorService>> services)
    : client_(std::move(client)), services_(std::move(services))
{
}

// A service without a product name gets an empty one, which contains no inclusion word, so its
// value is never read.
QString HwmonTemperatures::readName(const TemperatureSensorService& service) { return service.product().value_or(QString()); }

std::vector<double> HwmonTemperatures::readCPUSensors()
{
    std::vector<double> values;
    // The name decides before the value is read: the outcome is the same either way, and most
    // of a machine's sensors are not CPU sensors.
    for (const auto& service : services_) {
        if (!isCPUSensorName(readName(*service)))
            continue;
        const auto value = service->readCelsius();
        // Both bounds are exclusive, so a sensor that reports exactly 0 is dropped.
        if (value && *value > 0.0 && *value < 120.0)
            values.push_back(*value);
    }
    return values;
}

TemperatureReading HwmonTemperatures::readTemperatureReading(const std::function<std::optional<double>()>& batteryFallback)
{
    const auto cpu = TemperatureOutlierFilter::maxRejectingOutliers(readCPUSensors());
    // Calling an empty std::function would throw, hence the test.
    return TemperatureReading{cpu, batteryFallback ? batteryFallback() : std::nullopt, {}};
}
