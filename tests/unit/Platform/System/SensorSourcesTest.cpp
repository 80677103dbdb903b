/*
 * Feeds sysfs and procfs trees, either stored fixtures or files written to a temporary folder, to
 * the readers of temperature sensors, Apple controller keys, thermal zones and machine identity.
 * The readers take their root path as an argument, which lets a folder stand in for a machine.
 * Sensors first get a product name from driver and label, and the CPU temperatures are then picked
 * by that name, so the naming table and the file name matching also have tests of their own.
 */
#include "Platform/System/AppleSmcSensors.h"
#include "Platform/System/MachineIdentity.h"
#include "Platform/System/SysfsFiles.h"
#include "Platform/System/TemperatureSensors.h"
#include "Platform/System/ThermalState.h"
#include "Platform/Files/UserDefaults.h"
#include "Services/System/HwmonTemperatures.h"
#include "Services/System/SmcTemperatures.h"
#include "support/SensorFakes.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(HwmonSensors, ProductNamesLetOnlyCPUSensorsThroughOnEachMachine)
{
    struct Row {
        const char* machine;
        QStringList products;      // every sensor, in hwmon order
        std::vector<double> cpu;   // what the word filter keeps
    };
    // In amd-desktop four of the nine names are kept: Tctl, Tccd1, Tccd2 and also "nct6798 CPUTIN"
    // with 41.5. The word CPU therefore counts inside a name too, not just at its start.
    const std::vector<Row> rows{
        {"intel-laptop",
         {"acpitz temp1", "NAND Composite", "NAND Sensor 1", "NAND Sensor 2", "CPU Package id 0", "CPU Core 0",
          "CPU Core 1", "CPU Core 2", "CPU Core 3", "WiFi temp1", "thinkpad temp1", "pch_cannonlake temp1"},
         {53, 51, 53, 49, 50}},
        {"amd-desktop",
         {"NAND Composite", "CPU Tctl", "CPU Tccd1", "CPU Tccd2", "nct6798 SYSTIN", "nct6798 CPUTIN",
          "nct6798 AUXTIN0", "nct6798 PCH_CHIP_TEMP", "gigabyte_wmi temp1"},
         {61.25, 58.5, 57.75, 41.5}},
        {"arm-board", {"CPU temp1"}, {47.236}},
        {"nvme-amdgpu",
         {"NAND Composite", "NAND Sensor 1", "NAND Sensor 2", "CPU Tdie", "CPU Tctl", "Display edge",
          "Display junction", "Display mem", "CPU temp1", "NAND temp1"},
         {66.5, 66.5, 64}},
    };
    for (const Row& row : rows) {
        auto client = TemperatureSensorClient::hwmon(fixtureRoot("hwmon", row.machine));
        const auto services = client->sensors();
        ASSERT_TRUE(services) << row.machine;
        QStringList products;
        // A sensor without a product name enters the list as "?", so it shows up as a difference
        // instead of being passed over.
        for (const auto& s : *services)
            products << s->product().value_or("?");
        EXPECT_EQ(products, row.products) << row.machine;
        auto bridge = HwmonTemperatures::make(TemperatureSensorClient::hwmon(fixtureRoot("hwmon", row.machine)));
        const auto cpu = bridge->readCPUSensors();
        // The loop below indexes row.cpu by the position in cpu, so the sizes have to agree before
        // it runs.
        ASSERT_EQ(cpu.size(), row.cpu.size()) << row.machine;
        for (std::size_t i = 0; i < cpu.size(); ++i)
            EXPECT_NEAR(cpu[i], row.cpu[i], 1e-9) << row.machine << " #" << i;
    }
    // A missing tree gives no list at all, which callers can tell from an empty list.
    EXPECT_FALSE(TemperatureSensorClient::hwmon("/nonexistent")->sensors());
}

TEST(HwmonSensors, DriverTableNamesEachKindOfSensor)
{
    // Each row is driver, label and expected product. A known driver is replaced by the kind of
    // part it measures and the label is kept: iwlwifi_1 with temp1 gives "WiFi temp1". Drivers
    // that fit no kind, here acpitz and nct6798, keep their own name.
    const std::vector<std::tuple<const char*, const char*, const char*>> rows{
        {"coretemp", "Core 0", "CPU Core 0"},       {"k10temp", "Tdie", "CPU Tdie"},
        {"zenpower", "Tctl", "CPU Tctl"},           {"cpu_thermal", "temp1", "CPU temp1"},
        {"x86_pkg_temp", "temp1", "CPU temp1"},     {"cpuss0_thermal", "temp1", "CPU temp1"},
        {"BAT0", "temp1", "Battery temp1"},         {"nvme", "Composite", "NAND Composite"},
        {"drivetemp", "temp1", "NAND temp1"},       {"amdgpu", "edge", "Display edge"},
        {"nouveau", "temp1", "Display temp1"},      {"iwlwifi_1", "temp1", "WiFi temp1"},
        {"acpitz", "temp1", "acpitz temp1"},        {"nct6798", "CPUTIN", "nct6798 CPUTIN"},
    };
    for (const auto& [driver, label, product] : rows)
        EXPECT_EQ(hwmonProductName(driver, label), product) << driver;
}

TEST(HwmonSensors, ApplesmcDriverServesTheControllerKeys)
{
    // This tree has hwmon sensors but no applesmc driver among them, so opening must fail.
    EXPECT_FALSE(AppleSmcSensors::sysfs(fixtureRoot("hwmon", "intel-laptop"))->open());
    std::shared_ptr<AppleSmcSensors> sensors = AppleSmcSensors::sysfs(fixtureRoot("hwmon", "intel-mac"));
    ASSERT_TRUE(sensors->open());
    EXPECT_EQ(sensors->keys(), (QStringList{"TA0P", "TB0T", "TC0D", "TC0P", "TG0D", "Tm0P", "TCXC"}));
    EXPECT_EQ(sensors->celsius("TC0D"), 57.75);
    EXPECT_EQ(sensors->celsius("B0AT"), std::nullopt) << "a key the driver does not label";
    UserDefaults defaults{QString()};
    ManualClock clock;
    // The sensors are moved away here, so the checks on them directly have to come before this
    // line.
    auto smc = SmcTemperatures::make(std::move(sensors), MachineIdentity{}, defaults, clock);
    ASSERT_TRUE(smc);
    // Of the seven keys the three that start with TC are taken for the CPU; TG0D and Tm0P are left
    // out.
    EXPECT_EQ(smc->cpuKeys(), (QStringList{"TC0D", "TC0P", "TCXC"}));
    const auto reading = smc->readTemperatureReading({});
    ASSERT_TRUE(reading);
    // 59.5 is above the 57.75 of TC0D, so the maximum comes from one of the other two CPU keys.
    EXPECT_EQ(reading->cpuMaxC, 59.5);
    EXPECT_EQ(smc->readBatteryTemperature(), std::nullopt) << "the driver has no B0AT key";
}

// Labels that are not a four-character ASCII key are no controller keys; a key whose value file
// cannot be read gives no value.
TEST(HwmonSensors, ApplesmcKeysAreTheFourCharacterLabels)
{
    QTemporaryDir root;
    const QString device = root.path() + "/class/hwmon/hwmon3/";
    TestFiles::write(device + "name", "applesmc\n");
    // The third label is four characters long but holds a non-ASCII one, so it is refused for its
    // content, whereas TCLONG is refused for its length.
    const std::vector<std::tuple<int, QByteArray, QByteArray>> temps{
        {1, "TC0P\n", "50250\n"}, {2, "TCLONG\n", "50000\n"}, {3, "T\xc3\xa9X1\n", "50000\n"},
        {4, "TC1P\n", ""},         {10, "Tp0A\n", "61000\n"},
    };
    for (const auto& [n, label, input] : temps) {
        TestFiles::write(device + QStringLiteral("temp%1_label").arg(n), label);
        // An empty input means that no value file is made: TC1P is still listed as a key but has
        // no temperature.
        if (!input.isEmpty())
            TestFiles::write(device + QStringLiteral("temp%1_input").arg(n), input);
    }
    auto sensors = AppleSmcSensors::sysfs(root.path());
    ASSERT_TRUE(sensors->open());
    // Sorted as text, temp10_label would come before temp1_label, because '0' sorts before '_',
    // and Tp0A would lead the list.
    EXPECT_EQ(sensors->keys(), (QStringList{"TC0P", "TC1P", "Tp0A"})) << "in the driver's numeric order";
    EXPECT_EQ(sensors->celsius("TC0P"), 50.25);
    EXPECT_EQ(sensors->celsius("TC1P"), std::nullopt);
    // TCLO is the start of TCLONG: a label that is too long is dropped, not cut down to a key.
    EXPECT_EQ(sensors->celsius("TCLO"), std::nullopt);
}

TEST(ThermalZones, TheWorstZoneAgainstItsTripPointsGivesTheState)
{
    // Temperatures are in thousandths of a degree, as the kernel writes them, and each trip is a
    // type with its temperature.
    struct Zone {
        qint64 temp;
        std::vector<std::pair<const char*, qint64>> trips;
    };
    struct Case {
        const char* name;
        std::vector<Zone> zones;
        ThermalState state;
    };
    // Reaching a trip point exactly is enough: 95000 against a passive trip of 95000 gives fair.
    // In "hot" the second zone decides, since 101000 is past 100000 but short of the critical
    // 105000, and the cooler zone without trips does not soften the result. An active trip, though
    // passed by 10000, leaves the state nominal.
    const std::vector<Case> cases{
        {"cool", {{45000, {{"critical", 105000}, {"passive", 95000}}}}, ThermalState::nominal},
        {"passive", {{95000, {{"critical", 105000}, {"passive", 95000}}}}, ThermalState::fair},
        {"hot", {{40000, {}}, {101000, {{"critical", 105000}, {"hot", 100000}, {"passive", 95000}}}}, ThermalState::serious},
        {"critical", {{105000, {{"critical", 105000}, {"hot", 100000}}}}, ThermalState::critical},
        {"active trip only", {{70000, {{"active", 60000}}}}, ThermalState::nominal},
        {"no zones", {}, ThermalState::unknown},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        // Made for every case, so that "no zones" meets an empty thermal folder and not a missing
        // one.
        QDir().mkpath(root.path() + "/class/thermal");
        for (std::size_t z = 0; z < c.zones.size(); ++z) {
            const QString zone = root.path() + QStringLiteral("/class/thermal/thermal_zone%1/").arg(z);
            TestFiles::write(zone + "temp", QByteArray::number(c.zones[z].temp) + "\n");
            // Trips are numbered in list order, with critical often before passive, so the type
            // file and not the number must tell what a trip means.
            for (std::size_t t = 0; t < c.zones[z].trips.size(); ++t) {
                TestFiles::write(zone + QStringLiteral("trip_point_%1_type").arg(t), QByteArray(c.zones[z].trips[t].first) + "\n");
                TestFiles::write(zone + QStringLiteral("trip_point_%1_temp").arg(t), QByteArray::number(c.zones[z].trips[t].second) + "\n");
            }
        }
        EXPECT_EQ(ThermalStateSource::thermalZones(root.path())->current(), c.state) << c.name;
    }
}

// The sensor and trip-point files are picked by name: a prefix, a number in ASCII digits, a suffix.
TEST(SysfsFiles, NumberedNamesAcceptOnlyPrefixDigitsSuffix)
{
    struct Case {
        const char* name;
        std::optional<QString> number;
    };
    const Case cases[] = {
        {"temp1_label", "1"},
        {"temp12_label", "12"},
        {"temp007_label", "007"},  // the digits as written: the matching input file keeps them
        {"temp_label", std::nullopt},
        {"tempA_label", std::nullopt},
        {"temp1a_label", std::nullopt},
        {"temp-1_label", std::nullopt},
        {"temp 1_label", std::nullopt},
        {"temp1_label2", std::nullopt},
        {"temp1_labe", std::nullopt},
        {"xtemp1_label", std::nullopt},
        {"Temp1_label", std::nullopt},
        {"temp1_input", std::nullopt},
        {"temp1_label\n", std::nullopt},
        {"temp\u0661_label", std::nullopt}, // an Arabic-Indic one: not an ASCII digit
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(SysfsFiles::numberedName(name, u"temp", u"_label"), c.number) << c.name;
    }
    EXPECT_EQ(SysfsFiles::numberedName(u"trip_point_0_type", u"trip_point_", u"_type"), QString("0"));
    // The number is there but the suffix differs: a trip point's temperature file must not pass
    // for its type file.
    EXPECT_EQ(SysfsFiles::numberedName(u"trip_point_0_temp", u"trip_point_", u"_type"), std::nullopt);
}

TEST(MachineIdentity, ReadsProcessorProductAndKernelRelease)
{
    struct Case {
        const char* name;
        QByteArray cpuinfo;
        QByteArray deviceTreeModel;
        QByteArray product;
        // The fields are, in order, processor, product and kernel release.
        MachineIdentity expected;
    };
    // The first "model name" wins, so the second processor's "other" is ignored. Hardware in
    // cpuinfo goes before the device tree model, which is used when cpuinfo names no processor.
    // That model ends in a NUL byte which must not reach the result; the explicit length of 17 (16
    // characters and the NUL) keeps it in the test data.
    const std::vector<Case> cases{
        {"x86", "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz\n\n"
                "processor\t: 1\nmodel name\t: other\n",
         {}, "20QDCTO1WW\n", {"Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz", "20QDCTO1WW", "6.1.0-18-amd64"}},
        {"arm with Hardware", "processor\t: 0\nBogoMIPS\t: 108.00\nHardware\t: BCM2835\nRevision\t: c03111\n",
         "Raspberry Pi 4 Model B Rev 1.1", {}, {"BCM2835", "unknown", "6.1.0-18-amd64"}},
        {"arm with device tree", "processor\t: 0\nBogoMIPS\t: 48.00\n", QByteArray("Pine64 PinePhone\0", 17), {},
         {"Pine64 PinePhone", "unknown", "6.1.0-18-amd64"}},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        TestFiles::write(root.path() + "/proc/cpuinfo", c.cpuinfo);
        TestFiles::write(root.path() + "/proc/sys/kernel/osrelease", "6.1.0-18-amd64\n");
        if (!c.deviceTreeModel.isEmpty())
            TestFiles::write(root.path() + "/sys/firmware/devicetree/base/model", c.deviceTreeModel);
        // Without a product the file is not created, and it is this absence that gives "unknown"
        // in both ARM cases.
        if (!c.product.isEmpty())
            TestFiles::write(root.path() + "/sys/class/dmi/id/product_name", c.product);
        EXPECT_EQ(MachineIdentity::read(root.path() + "/proc", root.path() + "/sys"), c.expected) << c.name;
    }
    // With nothing to read, the result equals a default-built identity instead of being an error.
    EXPECT_EQ(MachineIdentity::read("/nonexistent", "/nonexistent"), MachineIdentity{});
}
