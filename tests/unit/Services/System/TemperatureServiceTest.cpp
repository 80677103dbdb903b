/*
 * Covers the path from raw readings to a published temperature: name and range checks on the hwmon
 * sensors, unit detection for the battery, outlier removal, smoothing and the choice of source.
 * The service reads once in its constructor and again on every refresh. It asks the controller
 * first and opens the sensor services only when the controller is absent or the reading has
 * neither a CPU nor a battery value. The smoother carries CPU samples from one refresh to the
 * next, so several tests check that old samples are dropped when the source changes or the CPU
 * value is lost.
 */
#include "Platform/Core/Log.h"
#include "Platform/Files/UserDefaults.h"
#include "Services/System/BatteryTemperatureReader.h"
#include "Services/System/HwmonTemperatures.h"
#include "Services/System/TemperatureFilters.h"
#include "Services/System/TemperatureService.h"
#include "support/SensorFakes.h"
#include "support/ManualWallClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>

namespace {

// A null name makes a sensor that reports no product name, and an empty v one that has no value to
// give.
std::shared_ptr<TemperatureSensorService> sensor(const char* name, std::optional<double> v)
{
    return std::make_shared<FakeSensorService>(name ? std::optional<QString>(name) : std::nullopt, v);
}

// A service whose two sources the test controls: `smc` is null for a machine without one.
struct Rig {
    std::shared_ptr<FakeAppleSmc> smc = std::make_shared<FakeAppleSmc>();
    std::shared_ptr<FakeSensorClient> sensors = std::make_shared<FakeSensorClient>();
    std::vector<std::shared_ptr<TemperatureSensorService>> hwmon;
    // When false, make() leaves the client's services unassigned, which the service logs as a
    // failed listing. An empty hwmon vector is a different case: a list that was obtained and has
    // nothing in it.
    bool hasHwmon = true;
    std::shared_ptr<FakePowerSupplies> supplies = std::make_shared<FakePowerSupplies>();
    UserDefaults defaults{QString()};
    ManualClock clock;
    ManualWallClock wallClock;

    // The hwmon list is copied here, so sensors must be added before the call. The service gets
    // plain pointers to defaults and both clocks, so the rig has to outlive it; the tests declare
    // the rig first for that reason.
    std::unique_ptr<TemperatureService> make()
    {
        TemperatureService::Sources s;
        s.smc = std::make_shared<FakeAppleSmcSensors>(smc);
        if (hasHwmon)
            sensors->services = hwmon;
        s.sensors = sensors;
        s.identity = std::make_shared<FakeMachineIdentity>();
        s.powerSupplies = supplies;
        s.defaults = &defaults;
        s.clock = &clock;
        s.wallClock = &wallClock;
        return std::make_unique<TemperatureService>(std::move(s));
    }
};

} // namespace

TEST(TemperatureFilters, OutlierFilterDropsValuesFarAboveTheLowerQuartile)
{
    struct Case {
        std::vector<double> values;
        std::optional<double> expected;
    };
    std::vector<double> sixteen{50, 51, 52, 53, 54};
    for (int i = 0; i < 11; ++i)
        sixteen.push_back(80 + i); // eleven values at least 20 above the fifth smallest
    // In the first case the lower quartile is near 51 and 95 lies far above it, so 53 is the
    // highest value left. Three values are too few to judge: 96 stays although 30 is far below.
    const std::vector<Case> cases{
        {{50, 51, 52, 53, 95}, 53},
        {{40, 41, 80, 90}, 41},
        {{30, 95, 96}, 96},
        {{}, std::nullopt},
        {{61.5}, 61.5},
        {sixteen, 80}, // ten removed, the eleventh stays
    };
    for (const Case& c : cases)
        EXPECT_EQ(TemperatureOutlierFilter::maxRejectingOutliers(c.values), c.expected) << c.values.size();
}

TEST(TemperatureFilters, SmootherGivesTheMedianOfTheLastThreeAndTheLowerOfTwo)
{
    CPUTemperatureSmoother s;
    std::vector<double> out;
    // The steps are 60 alone, the lower of 60 and 70, the median 65 of 60, 70 and 65, then the
    // median 70 of 70, 65 and 90 once the first 60 has dropped out.
    for (double v : {60.0, 70.0, 65.0, 90.0})
        out.push_back(s.push(v));
    EXPECT_EQ(out, (std::vector<double>{60, 60, 65, 70}));
    EXPECT_EQ(s.samples.size(), 3u);
}

TEST(TemperatureService, ControllerReadingsAreSmoothedAndPublishedEveryRefresh)
{
    Rig rig;
    rig.smc->add("TC0P", 60);
    auto service = rig.make(); // first reading in the constructor
    ASSERT_TRUE(service->latest());
    EXPECT_EQ(service->latest()->cpuMaxC, 60.0);
    EXPECT_EQ(service->latest()->timestamp, rig.wallClock.now()); // stamped on the service's clock
    int published = 0;
    QObject::connect(service.get(), &TemperatureService::latestChanged, [&] { ++published; });
    std::vector<double> seen;
    // The constructor's 60 is already in the smoother, so 70 gives the lower of two, 60. One 90 is
    // held back by the median of 70, 65 and 90; the second one gets through.
    for (float v : {70.f, 65.f, 90.f, 90.f}) {
        rig.smc->values["TC0P"] = v;
        service->refresh();
        seen.push_back(*service->latest()->cpuMaxC);
    }
    EXPECT_EQ(seen, (std::vector<double>{60, 65, 70, 90}));
    EXPECT_EQ(published, 4) << "an unchanged value is published again";
    EXPECT_EQ(rig.sensors->copied, 0) << "the sensor services are never opened while the controller answers";
}

TEST(TemperatureService, SwitchingToTheSensorServicesStartsTheSmootherAfresh)
{
    Rig rig;
    rig.smc->add("TC0P", 80);
    rig.hwmon = {sensor("CPU Package id 0", 50.0)};
    auto service = rig.make();
    service->refresh();
    EXPECT_EQ(service->latest()->cpuMaxC, 80.0);
    // The smoother holds 80 twice by now. Carried over, it would answer 80 again, the median of
    // 80, 80 and 50.
    rig.smc->values.erase("TC0P"); // the controller gives nothing now
    service->refresh();
    EXPECT_EQ(service->latest()->cpuMaxC, 50.0) << "not the lower of 80 and 50";
    EXPECT_EQ(rig.sensors->copied, 1);
    service->refresh();
    EXPECT_EQ(rig.sensors->copied, 1) << "the sensor services are opened once";
}

TEST(TemperatureService, ABatteryOnlyReadingEmptiesTheSamples)
{
    Rig rig;
    rig.smc->add("TC0P", 80);
    auto service = rig.make();
    rig.supplies->tenths = 301;
    rig.smc->values.erase("TC0P");
    service->refresh();
    EXPECT_EQ(service->latest()->cpuMaxC, std::nullopt);
    EXPECT_DOUBLE_EQ(service->latest()->batteryC.value(), 30.1);
    EXPECT_EQ(rig.sensors->copied, 0) << "a controller reading with a battery value is enough";
    // The battery-only refresh pushed no CPU sample but cleared the old ones, so 40 counts as a
    // first reading and passes unchanged.
    rig.smc->values["TC0P"] = 40;
    service->refresh();
    EXPECT_EQ(service->latest()->cpuMaxC, 40.0) << "not the lower of 80 and 40";
}

TEST(TemperatureService, WithoutEitherSourceNothingIsEverPublished)
{
    Rig rig;
    rig.smc->present = false;
    rig.hasHwmon = false;
    LogCapture log;
    auto service = rig.make();
    service->refresh();
    service->refresh();
    EXPECT_FALSE(service->latest());
    // Three readings were tried, one in the constructor and two by refresh, but each source was
    // opened only once: a failed opening is remembered, not repeated.
    EXPECT_EQ(rig.smc->opened, 1);
    EXPECT_EQ(rig.sensors->copied, 1);
    EXPECT_TRUE(log.contains("the hwmon sensors cannot be listed", "IOHIDBridge"));
}

TEST(TemperatureService, SensorServicesAlwaysPublishEvenWithoutValues)
{
    Rig rig;
    rig.smc->present = false;
    // Neither sensor counts as a CPU sensor, one because of the word NAND and one because it has
    // no name. Both still count as services in the log line.
    rig.hwmon = {sensor("NAND CPU", 44.0), sensor(nullptr, 70.0)};
    LogCapture log;
    auto service = rig.make();
    ASSERT_TRUE(service->latest());
    EXPECT_EQ(service->latest()->cpuMaxC, std::nullopt);
    EXPECT_TRUE(log.contains("hwmon temperature sensors ready (2 services)", "IOHIDBridge"));
}

TEST(HwmonTemperatures, ProductNameWordsDecideWhichSensorsCount)
{
    // A rejecting word wins over a matching one: "NAND CPU", "CPU skin" and "Display CPU" are all
    // turned down although they contain CPU.
    const std::vector<std::pair<const char*, bool>> names{
        {"PMU tdie1", true}, {"PACC MTR Temp Sensor2", true}, {"eACC MTR Temp Sensor0", true},
        {"CPU Core 0", true}, {"gas gauge battery", false}, {"NAND CH0 temp", false},
        {"PMU tcal", false}, {"CPU skin", false}, {"Display CPU", false}, {"PMU tdev1", false},
        {"acpitz temp1", false}, {"", false}};
    for (const auto& [name, taken] : names)
        EXPECT_EQ(HwmonTemperatures::isCPUSensorName(name), taken) << name;
}

TEST(HwmonTemperatures, ValuesOutside0To120AreDropped)
{
    auto client = std::make_unique<FakeSensorClient>();
    client->services = std::vector<std::shared_ptr<TemperatureSensorService>>{
        sensor("CPU a", 0.0), sensor("CPU b", 120.0), sensor("CPU c", 119.5), sensor("CPU d", std::nullopt),
        sensor("CPU e", std::nan("")), sensor("CPU f", 45.0)};
    auto bridge = HwmonTemperatures::make(std::move(client));
    // Both limits are exclusive, so 0.0 and 120.0 go as well as the missing value and the NaN. The
    // rest keep the order of the services.
    EXPECT_EQ(bridge->readCPUSensors(), (std::vector<double>{119.5, 45.0}));
}

TEST(BatteryTemperatureReader, TenthsOfCelsiusOrKelvin)
{
    // The value is divided by ten first. 3031 becomes 303.1, which is above 200 and so is taken as
    // kelvin: 303.1 minus 273.15 is 29.95. 800 and -110 become 80 and -11 and are refused as out
    // of range.
    const std::vector<std::pair<qint64, std::optional<double>>> cases{
        {305, 30.5},
        {3031, 30.0}, // kelvin, to the tenth
        {2000, std::nullopt}, // exactly 200 stays Celsius and is out of range
        {800, std::nullopt},
        {-110, std::nullopt},
    };
    for (const auto& [tenths, expected] : cases) {
        const auto t = BatteryTemperatureReader::fromTenths(tenths);
        ASSERT_EQ(t.has_value(), expected.has_value()) << tenths;
        if (t) {
            // The tolerance accepts 29.95 as well as a result rounded to 30.0.
            EXPECT_NEAR(*t, *expected, 0.06) << tenths;
        }
    }
}

// Cost of one refresh over a laptop's sysfs tree (sensor services and the battery's temperature).
// Not a timed test: run it by hand with --gtest_also_run_disabled_tests to see the figure.
TEST(TemperatureServiceBenchmark, DISABLED_RefreshOverALaptopTree)
{
    UserDefaults defaults{QString()};
    TemperatureService::Sources s;
    s.smc = AppleSmcSensors::sysfs(fixtureRoot("hwmon", "intel-laptop"));
    s.sensors = TemperatureSensorClient::hwmon(fixtureRoot("hwmon", "intel-laptop"));
    s.powerSupplies = PowerSupplySource::sysfs(fixtureRoot("power_supply", "energy-laptop"));
    s.defaults = &defaults;
    ManualClock steadyClock;
    ManualWallClock wallClock;
    s.clock = &steadyClock;
    s.wallClock = &wallClock;
    // The constructor takes the first reading, so that cost stays outside the timed loop.
    TemperatureService service(std::move(s));
    // If the fixture tree gave no CPU or battery value, the loop would time a shorter path and the
    // figure would mislead.
    ASSERT_TRUE(service.latest() && service.latest()->cpuMaxC && service.latest()->batteryC);
    constexpr int rounds = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i)
        service.refresh();
    const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    std::printf("one refresh: %.1f µs\n", us / rounds);
}
