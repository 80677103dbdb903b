/*
 * Checks the temperature reader that works on named applesmc values instead of raw controller
 * blocks. While it is made, the reader picks the CPU keys from the driver's list and restores any
 * stored denylist; a later reading takes the highest CPU value that is not denied and one battery
 * value. Unless a list was restored, every discovered key outside the preset counts for the first
 * 60 seconds, then the peaks decide which keys are denied and the result goes to the defaults.
 * Tests change the fake's values and the clock between readings to walk through that sequence.
 */
#include "Platform/Core/Log.h"
#include "Platform/Files/UserDefaults.h"
#include "Services/System/HotSpotClassifier.h"
#include "Services/System/SmcTemperatures.h"
#include "support/SensorFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Keeps the fake, the defaults and the clock reachable after the reader is made. The reader goes
// on working with them, so declare this first and it will be destroyed last.
struct Smc {
    std::shared_ptr<FakeAppleSmc> smc = std::make_shared<FakeAppleSmc>();
    UserDefaults defaults{QString()};
    ManualClock clock;
    MachineIdentity identity{"Intel(R) Core(TM) i7-4770HQ CPU @ 2.20GHz", "MacBookPro11,3", "6.1.0-18-amd64"};
    std::unique_ptr<SmcTemperatures> make()
    {
        return SmcTemperatures::make(std::make_unique<FakeAppleSmcSensors>(smc), identity, defaults, clock);
    }
    QString storageKey() const { return PersistentDenylistStore::storageKey(identity); }
};

} // namespace

TEST(SmcTemperatures, DiscoveryKeepsReadableCPUKeysInTheDriversOrder)
{
    Smc b;
    // All of these can be read, so the name alone decides: TC, Tp, Te and Tf are kept, TA0P and
    // Tx01 are not. The result keeps the listed order, with Tp0A before Te0M.
    for (const char* key : {"TC0P", "Tp0A", "TA0P", "Te0M", "TfXY", "Tx01", "TCXC"})
        b.smc->add(key, 50);
    b.smc->order.push_back("Tp0C"); // listed, but its value cannot be read
    auto smc = b.make();
    EXPECT_EQ(smc->cpuKeys(), (QStringList{"TC0P", "Tp0A", "Te0M", "TfXY", "TCXC"}));
    EXPECT_TRUE(smc->gpuKeys().isEmpty());
}

TEST(SmcTemperatures, WithoutCPUKeysTheReaderExistsAndSaysSo)
{
    Smc b;
    b.smc->add("TA0P", 30);
    LogCapture log;
    auto smc = b.make();
    ASSERT_TRUE(smc);
    EXPECT_TRUE(smc->cpuKeys().isEmpty());
    EXPECT_TRUE(log.contains("applesmc sensors opened but no CPU temperature keys were discovered", "SMCBridge"));
    EXPECT_TRUE(smc->readCPUSensors(smc->cpuKeys()).empty());
}

TEST(SmcTemperatures, NoSensorsMeanNoReader)
{
    Smc b;
    EXPECT_EQ(SmcTemperatures::make(nullptr, b.identity, b.defaults, b.clock), nullptr);
    // Sensors that exist but report themselves absent give no reader either. Lacking CPU keys
    // alone is different: the reader is made and can still read the battery.
    b.smc->present = false;
    EXPECT_EQ(b.make(), nullptr);
}

TEST(SmcTemperatures, SensorReadKeepsValuesStrictlyBetween0And150)
{
    Smc b;
    // Values are doubles all the way, so 149.9 compares exactly. NaN must drop out although it is
    // neither below 0 nor above 150.
    const std::vector<std::pair<const char*, double>> values{
        {"TC0P", 0}, {"TC1P", 150}, {"TC2P", 149.9}, {"TC3P", -3}, {"TC4P", 55}, {"TC5P", std::nan("")}};
    for (const auto& [key, v] : values)
        b.smc->add(key, v);
    auto smc = b.make();
    const auto read = smc->readCPUSensors(smc->cpuKeys());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0], (SmcSensorValue{"TC2P", 149.9}));
    EXPECT_EQ(read[1], (SmcSensorValue{"TC4P", 55.0}));
}

TEST(SmcTemperatures, BatteryKeyCountsOnlyBetween0And80)
{
    for (const auto& [v, expected] : std::vector<std::pair<double, std::optional<double>>>{
             {31.5, 31.5}, {80, std::nullopt}, {0, std::nullopt}}) {
        Smc b;
        b.smc->values["B0AT"] = v;
        EXPECT_EQ(b.make()->readBatteryTemperature(), expected) << v;
    }
}

// --- hot-spot calibration -------------------------------------------------------------------

TEST(HotSpotClassifier, BaselineIsThe40thPercentilePeakAndTheCutoffTwelveAbove)
{
    struct Case {
        std::vector<double> peaks;
        double baseline;
        QSet<QString> denied; // by index "k<i>"
    };
    // Position in the input plays no part. Of the ten peaks the fourth smallest, 43, is the
    // baseline and 55 the cutoff, so 47 and 48 stay and 70 is denied.
    const std::vector<Case> cases{
        {{50, 52, 53, 70}, 50, {"k3"}},
        {{50, 52, 53, 62}, 50, {"k3"}},       // exactly at the cutoff is denied
        {{50, 52, 53}, 0, {}},                // fewer than four: nothing, baseline 0
        {{60, 40, 41, 42, 90}, 41, {"k0", "k4"}},
        {{40, 41, 42, 43, 44, 45, 46, 47, 48, 70}, 43, {"k9"}},
    };
    for (const Case& c : cases) {
        QMap<QString, double> peaks;
        for (std::size_t i = 0; i < c.peaks.size(); ++i)
            peaks.insert(QStringLiteral("k%1").arg(i), c.peaks[i]);
        const auto r = HotSpotClassifier::classifyWithStats(peaks);
        EXPECT_EQ(r.baseline, c.baseline) << c.peaks.size();
        // Below four peaks the cutoff is 0 as well, yet it is not applied, or 50, 52 and 53 would
        // all be denied.
        EXPECT_EQ(r.cutoff, c.peaks.size() < 4 ? 0.0 : c.baseline + 12.0);
        EXPECT_EQ(r.denylist, c.denied) << c.peaks.size();
    }
}

TEST(HotSpotClassifier, StorageKeyReplacesSpacesDotsAndSlashes)
{
    // Commas and hyphens stay. With dots replaced inside the parts, as in 6_1_0, those left
    // separate the parts.
    EXPECT_EQ(PersistentDenylistStore::storageKey("Apple M3", "Mac15,3", "23A344"),
              "Tallowbrook.HotSpotDenylist.v1.Apple_M3.Mac15,3.23A344");
    EXPECT_EQ(PersistentDenylistStore::storageKey("AMD Ryzen 7 5800X 8-Core Processor", "MS-7C56/B550",
                                                  "6.1.0-18-amd64"),
              "Tallowbrook.HotSpotDenylist.v1.AMD_Ryzen_7_5800X_8-Core_Processor.MS-7C56_B550.6_1_0-18-amd64");
}

TEST(HotSpotClassifier, PresetCoversTheBaseM3Only)
{
    EXPECT_EQ(SmcTemperatures::hardcodedHotSpotDenylist("Apple M3").size(), 23);
    // The suffix matters and so does case: (Virtual) keeps the 23 keys, while Pro, Max and lower
    // case get none.
    EXPECT_EQ(SmcTemperatures::hardcodedHotSpotDenylist("Apple M3 (Virtual)").size(), 23);
    EXPECT_TRUE(SmcTemperatures::hardcodedHotSpotDenylist("Apple M3 Pro").isEmpty());
    EXPECT_TRUE(SmcTemperatures::hardcodedHotSpotDenylist("Apple M3 Max").isEmpty());
    EXPECT_TRUE(SmcTemperatures::hardcodedHotSpotDenylist("Apple M2").isEmpty());
    EXPECT_TRUE(SmcTemperatures::hardcodedHotSpotDenylist("apple m3").isEmpty());
}

TEST(HotSpotCalibration, SixtySecondsOnTheMonotonicClockCompleteItAndStoreTheList)
{
    Smc b;
    for (const auto& [key, v] : std::vector<std::pair<const char*, double>>{
             {"TC0P", 50}, {"TC1P", 52}, {"TC2P", 53}, {"TC3P", 55}})
        b.smc->add(key, v);
    auto smc = b.make();
    LogCapture log;

    // Passes no battery fallback. Both value() calls throw if the reading or its CPU part is
    // missing, so the test fails there rather than comparing a default.
    auto cpu = [&] { return smc->readTemperatureReading({}).value().cpuMaxC.value(); };
    EXPECT_EQ(cpu(), 55.0);                       // starts the window
    b.smc->values["TC3P"] = 70;
    b.clock.now += 59.9;
    EXPECT_EQ(cpu(), 70.0) << "still pending: every key counts";
    EXPECT_FALSE(smc->calibrationDone());
    EXPECT_FALSE(b.defaults.contains(b.storageKey()));

    b.clock.now += 0.1;
    EXPECT_EQ(cpu(), 53.0) << "the key denied by this reading is left out of it";
    EXPECT_TRUE(smc->calibrationDone());
    EXPECT_EQ(b.defaults.object(b.storageKey()).toStringList(), QStringList{"TC3P"});
    EXPECT_TRUE(log.contains("CPU sensor calibration complete: denylisted 1 hot-spot sensors above 62.0 °C: "
                             "TC3P=70.0°C; persisted 1 total",
                             "SMCBridge"));

    // Once done, the denied key is not even read.
    b.smc->reads.clear();
    EXPECT_EQ(cpu(), 53.0);
    // The maximum alone could not show this, since a key that is read and then dropped gives 53
    // too.
    EXPECT_EQ(std::count(b.smc->reads.begin(), b.smc->reads.end(), "TC3P"), 0);
}

TEST(HotSpotCalibration, FewerThanFourSensorsCompleteWithNothingDenied)
{
    Smc b;
    b.smc->add("TC0P", 50);
    b.smc->add("TC1P", 90);
    auto smc = b.make();
    LogCapture log;
    smc->readTemperatureReading({});
    // One jump is enough: time is looked at when a reading is taken, and the second reading closes
    // the window.
    b.clock.now += 60.0;
    smc->readTemperatureReading({});
    EXPECT_TRUE(smc->calibrationDone());
    EXPECT_TRUE(log.contains("CPU sensor calibration complete: 2 sensors, no hot-spots detected (40th-pct peak 0.0 °C); "
                             "persisted 0 total"));
    const QVariant stored = b.defaults.object(b.storageKey());
    EXPECT_EQ(stored.typeId(), QMetaType::QVariantList);
    EXPECT_TRUE(stored.toList().isEmpty());
}

TEST(HotSpotCalibration, StoredListIsRestoredForTheSameMachineAndBuild)
{
    struct Case {
        const char* name;
        QVariant stored;
        bool done;
        QSet<QString> denied;
        const char* logTail;
    };
    // The stored list is taken whole or not at all: the 3.0 beside TC1P voids it. In a valid list,
    // names that discovery did not find, like TC9X, are not restored.
    const std::vector<Case> cases{
        {"list", QVariantList{"TC1P", "TC9X"}, true, {"TC1P"}, "restored=1, calibration=skipped)"},
        {"empty list", QVariantList{}, true, {}, "restored=0, calibration=skipped)"},
        {"not strings", QVariantList{"TC1P", 3.0}, false, {}, "restored=0, calibration=pending)"},
        {"not a list", QVariant("TC1P"), false, {}, "restored=0, calibration=pending)"},
    };
    for (const Case& c : cases) {
        Smc b;
        b.smc->add("TC0P", 50);
        b.smc->add("TC1P", 90);
        b.defaults.setObject(b.storageKey(), c.stored);
        LogCapture log;
        auto smc = b.make();
        EXPECT_EQ(smc->calibrationDone(), c.done) << c.name;
        EXPECT_EQ(smc->denylist(), c.denied) << c.name;
        const QString ready = "applesmc sensors ready (chip=Intel(R) Core(TM) i7-4770HQ CPU @ 2.20GHz, model=MacBookPro11,3, "
                              "build=6.1.0-18-amd64, cpu=2, gpu=0, preset=0, "
                              + QString::fromLatin1(c.logTail);
        EXPECT_TRUE(log.contains(ready, "SMCBridge")) << c.name << "\n" << log.messages().join('\n').toStdString();
        // A restored list is not written again.
        smc->readTemperatureReading({});
        b.clock.now += 120;
        smc->readTemperatureReading({});
        if (c.done) {
            EXPECT_EQ(b.defaults.object(b.storageKey()), c.stored) << c.name;
        }
    }
}

TEST(HotSpotCalibration, PresetKeysFoundByDiscoveryNeverCount)
{
    Smc b;
    // The preset goes by chip name, so it changes before the reader is made. Of the 23 preset keys
    // only Tp0A was discovered, so it alone enters the denylist, and its 95 is ignored from the
    // first reading on.
    b.identity.chip = "Apple M3";
    b.smc->add("Tp0A", 95); // preset
    b.smc->add("Tp01", 50);
    auto smc = b.make();
    EXPECT_EQ(smc->denylist(), QSet<QString>{"Tp0A"});
    EXPECT_EQ(smc->readTemperatureReading({})->cpuMaxC, 50.0);
}

TEST(HotSpotCalibration, BatteryFallsBackToThePowerSupplyAndAloneStillMakesAReading)
{
    Smc b;
    auto smc = b.make(); // no CPU keys
    int asked = 0;
    const auto fallback = [&]() -> std::optional<double> { ++asked; return 29.5; };
    auto reading = smc->readTemperatureReading(fallback);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->cpuMaxC, std::nullopt);
    EXPECT_EQ(reading->batteryC, 29.5);
    EXPECT_EQ(asked, 1);

    // Added after the reader was made; a reading asks for the battery key afresh, so it takes over
    // from the fallback at once, and erasing it below brings the fallback back.
    b.smc->values["B0AT"] = 33;
    EXPECT_EQ(smc->readTemperatureReading(fallback)->batteryC, 33.0);
    EXPECT_EQ(asked, 1) << "the fallback is asked only without a controller value";

    b.smc->values.erase("B0AT");
    EXPECT_FALSE(smc->readTemperatureReading([] { return std::optional<double>(); }))
        << "neither a CPU nor a battery value: no reading";
}
