/*
 * Collects CPU temperatures from a list of sensor services and condenses them into one reading.
 * make() fetches the services once and the bridge keeps that list, so later reads ask the same
 * services for their values. readCPUSensors() picks services by product name and drops values out
 * of range; readTemperatureReading() passes the rest to the outlier filter and adds the battery
 * value and the time.
 */
#include "Services/IOHIDBridge.h"

#include "Platform/Log.h"
#include "Services/TemperatureFilters.h"

const Logger& IOHIDBridge::bridgeLog()
{
    static const Logger log(QStringLiteral("IOHIDBridge"));
    return log;
}

const QStringList& IOHIDBridge::exclusionWords()
{
    static const QStringList words{"battery", "nand", "ambient", "case", "skin",
                                   "tcal", "tdev", "charger", "wifi", "display"};
    return words;
}

const QStringList& IOHIDBridge::inclusionWords()
{
    static const QStringList words{"cpu", "pacc", "eacc", "tdie"};
    return words;
}

bool IOHIDBridge::isCPUSensorName(const QString& productName)
{
    // Exclusions are tested first and win: "CPU Ambient" contains "cpu" but is refused for
    // "ambient". The name is lowered because the words are all lower case.
    const QString name = productName.toLower();
    for (const QString& word : exclusionWords())
        if (name.contains(word))
            return false;
    for (const QString& word : inclusionWords())
        if (name.contains(word))
            return true;
    return false;
}

void IOHIDBridge::warn(const QString& message) { bridgeLog().error(message); }

std::unique_ptr<IOHIDBridge> IOHIDBridge::make(std::shared_ptr<TemperatureSensorClient> client)
{
    if (!client) {
        warn(QStringLiteral("IOHIDEventSystemClientCreate returned nil"));
        return nullptr;
    }
    auto services = client->copyServices();
    // Only an absent list fails; an empty one still makes a bridge, whose CPU reads then give no
    // values.
    if (!services) {
        warn(QStringLiteral("IOHIDEventSystemClientCopyServices returned nil"));
        return nullptr;
    }
    bridgeLog().info(QStringLiteral("IOHID temperature bridge ready (%1 services)").arg(qsizetype(services->size())));
    return std::unique_ptr<IOHIDBridge>(new IOHIDBridge(std::move(client), std::move(*services)));
}

IOHIDBridge::IOHIDBridge(std::shared_ptr<TemperatureSensorClient> client,
                         std::vector<std::shared_ptr<TemperatureSensorService>> services)
    : client_(std::move(client)), services_(std::move(services))
{
}

// A sensor without a product name gets an empty one, which contains no inclusion word, so it is
// skipped.
QString IOHIDBridge::readName(const TemperatureSensorService& service) { return service.product().value_or(QString()); }

std::vector<double> IOHIDBridge::readCPUSensors()
{
    std::vector<double> values;
    // The name decides before the value is read: the outcome is the same either way, and most
    // of a machine's sensors are not CPU sensors.
    for (const auto& service : services_) {
        if (!isCPUSensorName(readName(*service)))
            continue;
        const auto value = service->copyTemperature();
        // Both bounds are exclusive: 0.0 and 120.0 are dropped, 119.9 is kept, and NaN fails the
        // comparisons.
        if (value && *value > 0.0 && *value < 120.0)
            values.push_back(*value);
    }
    return values;
}

TemperatureReading IOHIDBridge::readTemperatureReading(const std::function<std::optional<double>()>& registryBattery)
{
    const auto cpu = TemperatureOutlierFilter::maxRejectingOutliers(readCPUSensors());
    // The function is tested first because calling an empty one throws std::bad_function_call.
    return TemperatureReading{cpu, registryBattery ? registryBattery() : std::nullopt, QDateTime::currentDateTime()};
}
