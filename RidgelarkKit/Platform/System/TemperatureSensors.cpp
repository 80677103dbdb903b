/*
 * Turns the numbered temperature files of each hwmon device into sensor objects that are read on
 * demand. Listing walks the device folders, reads driver names and labels once and fixes each
 * product name then; a sensor keeps just that name and the path of its input file. Readings go
 * back to the file on each call, so a file that cannot be read costs only that reading, while new
 * devices appear only in a new listing.
 */
#include "Platform/System/TemperatureSensors.h"

#include "Platform/System/SysfsFiles.h"

#include <algorithm>
#include <array>

namespace {

enum class SensorRole { Cpu, Battery, Drive, Graphics, Network };

// Rows are tried from top to bottom and the first match wins, so an exact name or a longer prefix
// has to stand above a shorter prefix with another role. Comparison is case-sensitive: "BAT0"
// matches the "BAT" row, "bat0" matches none.
struct DriverRow {
    const char* name;
    bool prefix; // matches every driver name that starts with `name`
    SensorRole role;
};

// Which hwmon drivers measure what. Thermal zones register hwmon devices named after the zone
// type, so zone names of CPU dies belong here as well.
constexpr std::array<DriverRow, 24> kDrivers{{
    {"coretemp", false, SensorRole::Cpu},
    {"k10temp", false, SensorRole::Cpu},
    {"k8temp", false, SensorRole::Cpu},
    {"zenpower", false, SensorRole::Cpu},
    {"via_cputemp", false, SensorRole::Cpu},
    {"x86_pkg_temp", false, SensorRole::Cpu},
    {"cpu_thermal", false, SensorRole::Cpu},
    {"cpu-thermal", false, SensorRole::Cpu},
    {"cpu0_thermal", false, SensorRole::Cpu},
    {"cpu1_thermal", false, SensorRole::Cpu},
    {"cpuss", true, SensorRole::Cpu},     // Qualcomm cpuss0_thermal…
    {"cpu", true, SensorRole::Cpu},       // cpu0-thermal, cpu_big_thermal…
    {"BAT", true, SensorRole::Battery},
    {"sbs_battery", false, SensorRole::Battery},
    {"bq27", true, SensorRole::Battery},
    {"battery", true, SensorRole::Battery},
    {"nvme", false, SensorRole::Drive},
    {"drivetemp", false, SensorRole::Drive},
    {"amdgpu", false, SensorRole::Graphics},
    {"radeon", false, SensorRole::Graphics},
    {"nouveau", false, SensorRole::Graphics},
    {"i915", false, SensorRole::Graphics},
    {"xe", false, SensorRole::Graphics},
    {"iwlwifi", true, SensorRole::Network},
}};

const char* roleWord(SensorRole role)
{
    switch (role) {
    case SensorRole::Cpu: return "CPU";
    case SensorRole::Battery: return "Battery";
    case SensorRole::Drive: return "NAND";
    case SensorRole::Graphics: return "Display";
    case SensorRole::Network: return "WiFi";
    }
    return "";
}

class HwmonSensor final : public TemperatureSensorService {
public:
    HwmonSensor(QString input, QString product) : input_(std::move(input)), product_(std::move(product)) {}
    std::optional<double> readCelsius() override
    {
        const auto milli = SysfsFiles::readInteger(input_);
        if (!milli)
            return std::nullopt;
        // sysfs gives thousandths of a degree: 45500 becomes 45.5.
        return double(*milli) / 1000.0;
    }
    std::optional<QString> product() const override { return product_; }

private:
    QString input_;
    QString product_;
};

class HwmonClient final : public TemperatureSensorClient {
public:
    explicit HwmonClient(QString root) : root_(std::move(root)) {}

    std::optional<std::vector<std::shared_ptr<TemperatureSensorService>>> sensors() override
    {
        const QString hwmon = root_ + QStringLiteral("/class/hwmon/");
        // A folder that cannot be listed is told apart from one without devices, which gives an
        // empty vector.
        if (!SysfsFiles::canList(hwmon))
            return std::nullopt;
        std::vector<std::shared_ptr<TemperatureSensorService>> services;
        for (const QString& device : SysfsFiles::entries(hwmon, QStringLiteral("hwmon"))) {
            const QString folder = hwmon + device + u'/';
            const QString driver = SysfsFiles::readText(folder + QStringLiteral("name"), 256).value_or(QString()).trimmed();
            std::vector<std::pair<int, QString>> inputs;
            for (const QString& entry : SysfsFiles::entries(folder, QStringLiteral("temp"))) {
                if (const auto number = SysfsFiles::numberedName(entry, u"temp", u"_input"))
                    inputs.push_back({number->toInt(), *number});
            }
            // Sorts by numeric value, so temp2 comes before temp10, where plain text order would
            // put temp10 first.
            std::sort(inputs.begin(), inputs.end());
            for (const auto& [index, number] : inputs) {
                const QString stem = QStringLiteral("temp") + number;
                // The label file is optional: without one the stem such as "temp3" stands in, and
                // a label that is blank after trimming falls back to it below.
                const QString label = SysfsFiles::readText(folder + stem + QStringLiteral("_label"), 256)
                                          .value_or(stem).trimmed();
                services.push_back(std::make_shared<HwmonSensor>(folder + stem + QStringLiteral("_input"),
                                                                 hwmonProductName(driver, label.isEmpty() ? stem : label)));
            }
        }
        return services;
    }

private:
    QString root_;
};

} // namespace

// Takes the role word of the first matching row: driver "nvme" with label "Composite" gives "NAND
// Composite", while "acpitz" with "temp1" matches no row and gives "acpitz temp1".
QString hwmonProductName(const QString& driver, const QString& label)
{
    for (const DriverRow& row : kDrivers) {
        const QLatin1String name(row.name);
        if (row.prefix ? driver.startsWith(name) : driver == name)
            return QString::fromLatin1(roleWord(row.role)) + u' ' + label;
    }
    return driver + u' ' + label;
}

std::unique_ptr<TemperatureSensorClient> TemperatureSensorClient::hwmon(const QString& sysRoot)
{
    return std::make_unique<HwmonClient>(sysRoot);
}
