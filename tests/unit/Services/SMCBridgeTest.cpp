/*
 * Drives the SMC bridge against a scripted fake controller and checks the bytes it sends, the keys
 * it keeps and the hot spots it learns to ignore. A test fills the fake, makes the bridge, which
 * discovers keys and restores a stored denylist in that step, and then reads through it. Fake,
 * settings and clock stay in the test's hands, so values, failures and time can change between two
 * readings. Whatever should affect discovery or restoring must be set before the bridge is made.
 */
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "Services/HotSpotClassifier.h"
#include "Services/SMCBridge.h"
#include "support/SensorFakes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Reads four bytes in host order, the order the bridge uses for its blocks. Copying avoids an
// unaligned access into the byte array. Nothing checks the range, so at + 4 must stay within the
// block.
std::uint32_t at32(const SmcBlock& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The bridge goes on using the clock and defaults after it is made, which lets a test move time
// and see what was stored. This object must therefore outlive the bridge, so declare it first.
struct Bridge {
    std::shared_ptr<FakeSmc> smc = std::make_shared<FakeSmc>();
    UserDefaults defaults{QString()};
    ManualClock clock;
    MachineIdentity identity{"Intel(R) Core(TM) i7-4770HQ CPU @ 2.20GHz", "MacBookPro11,3", "6.1.0-18-amd64"};
    std::unique_ptr<SMCBridge> make()
    {
        return SMCBridge::make(std::make_unique<FakeSmcTransport>(smc), identity, defaults, clock);
    }
    QString storageKey() const { return PersistentDenylistStore::storageKey(identity); }
};

} // namespace

TEST(SMCBridge, KeyCodesFoldBytesWithTheFirstCharacterMostSignificant)
{
    EXPECT_EQ(SMCBridge::keyCode("#KEY"), 0x234B4559u);
    EXPECT_EQ(SMCBridge::keyCode("B0AT"), 0x42304154u);
    EXPECT_EQ(SMCBridge::keyCode("flt "), SMCBridge::floatType);
}

TEST(SMCBridge, RequestBlocksCarryTheKeyAndItsInformationInNativeOrder)
{
    Bridge b;
    b.smc->keys["B0AT"] = FakeSmc::Key{40, "flt ", 0xA5, QByteArray(40, 'x'), false};
    auto bridge = b.make();
    // Discovery has already sent requests while the bridge was made; without this the count of two
    // below would not hold.
    b.smc->requests.clear();

    const auto value = bridge->readValue("B0AT");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->data.size(), 32) << "a 40-byte key gives the 32 value bytes of the block";
    ASSERT_EQ(b.smc->requests.size(), 2u);
    // Byte 42 tells the requests apart: 9 asks for the size and type of a key, and 5 asks for its
    // value, repeating what the first answer gave.
    const SmcBlock& info = b.smc->requests[0];
    EXPECT_EQ(info[42], 9);
    // On a little-endian host 0x42304154 lies in memory as 54 41 30 42, the name backwards. These
    // literal bytes tie the check to such a host.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(info.data()), 4), QByteArray("\x54\x41\x30\x42", 4));
    const SmcBlock& read = b.smc->requests[1];
    EXPECT_EQ(read[42], 5);
    EXPECT_EQ(at32(read, 0), 0x42304154u);
    EXPECT_EQ(at32(read, 28), 40u);
    EXPECT_EQ(at32(read, 32), SMCBridge::floatType);
    EXPECT_EQ(read[36], 0xA5);
    // Samples the bytes around the filled fields at 0 to 3, 28 to 36 and 42. One that is not zero
    // means a field was written too wide or in the wrong place.
    for (std::size_t i : {4u, 20u, 27u, 37u, 39u, 40u, 41u, 43u, 44u, 48u, 79u})
        EXPECT_EQ(read[i], 0) << "byte " << i;

    // Key information is asked for once and then taken from the cache.
    b.smc->requests.clear();
    EXPECT_TRUE(bridge->readValue("B0AT"));
    EXPECT_EQ(b.smc->count(9), 0);
}

TEST(SMCBridge, OnlyCompleteSuccessfulRepliesAreAccepted)
{
    // A reply needs status 0, result byte 0 and at least 48 bytes, all together. Each refused case
    // breaks just one of these, and 48 against 47 marks the limit.
    struct Case {
        const char* name;
        int status;
        std::size_t size;
        std::uint8_t result;
        bool accepted;
    };
    for (const Case& c : {Case{"good", 0, 80, 0, true}, Case{"shortest good", 0, 48, 0, true},
                          Case{"result byte 1", 0, 80, 1, false}, Case{"size 47", 0, 47, 0, false},
                          Case{"call failed", 5, 80, 0, false}}) {
        Bridge b;
        b.smc->addFloat("TC0P", 50.f);
        auto bridge = b.make();
        // The faults are set after the bridge is made, so discovery still gets good replies.
        b.smc->status = c.status;
        b.smc->replySize = c.size;
        b.smc->resultByte = c.result;
        EXPECT_EQ(bridge->readValue("TC0P").has_value(), c.accepted) << c.name;
    }
}

TEST(SMCBridge, KeyInformationIsNotCachedWhenTheCallFails)
{
    Bridge b;
    auto bridge = b.make();
    b.smc->resultByte = 0x84;
    EXPECT_FALSE(bridge->readKeyInfo(SMCBridge::keyCode("TC0P")));
    // Had the failure been remembered, the second lookup would fail as well although the key now
    // exists.
    b.smc->resultByte = 0;
    b.smc->addFloat("TC0P", 50.f);
    EXPECT_TRUE(bridge->readKeyInfo(SMCBridge::keyCode("TC0P")));
}

TEST(SMCBridge, DiscoveryKeepsReadableFloatCPUKeysInIndexOrder)
{
    Bridge b;
    for (const char* key : {"TC0P", "Tp0A", "TA0P", "Te0M", "TfXY", "Tx01", "TCXC"})
        b.smc->addFloat(key, 50.f);
    // Index lookups walk the order list and the answers come from the key map. Filling both by
    // hand lists a key whose type, size or value does not qualify.
    b.smc->order.push_back("TC1C");
    b.smc->keys["TC1C"] = FakeSmc::Key{4, "sp78", 0, QByteArray(4, 1), false}; // not a float
    b.smc->order.push_back("Tp0B");
    b.smc->keys["Tp0B"] = FakeSmc::Key{2, "flt ", 0, QByteArray(2, 1), false}; // float of two bytes
    b.smc->addFloat("Tp0C", 50.f);
    b.smc->keys["Tp0C"].valueFails = true;                                      // value cannot be read
    b.smc->order.push_back(QString::fromLatin1("T\xe9X1"));                     // not ASCII
    b.smc->keys[QString::fromLatin1("T\xe9X1")] = FakeSmc::Key{4, "flt ", 0, FakeSmc::floatBytes(50.f), false};
    b.smc->addFloat("TCLONG", 50.f); // key names are four characters on the wire: read as "TCLO"

    auto bridge = b.make();
    EXPECT_EQ(bridge->cpuKeys(), (QStringList{"TC0P", "Tp0A", "Te0M", "TfXY", "TCXC"}));
    EXPECT_TRUE(bridge->gpuKeys().isEmpty());
}

TEST(SMCBridge, UnreadableKeyCountGivesABridgeWithoutKeys)
{
    Bridge b;
    b.smc->addFloat("TC0P", 50.f);
    b.smc->keys["#KEY"] = FakeSmc::Key{4, "ui32", 0, {}, true};
    LogCapture log;
    auto bridge = b.make();
    ASSERT_TRUE(bridge);
    EXPECT_TRUE(bridge->cpuKeys().isEmpty());
    EXPECT_TRUE(log.contains("SMC bridge opened but no float temperature keys were discovered", "SMCBridge"));
    EXPECT_TRUE(bridge->readCPUSensors(bridge->cpuKeys()).empty());
}

TEST(SMCBridge, HugeKeyCountsAreCapped)
{
    Bridge b;
    b.smc->addFloat("TC0P", 50.f);
    b.smc->keyCount = 0xFFFFFFFFu;
    auto bridge = b.make();
    EXPECT_EQ(bridge->cpuKeys(), QStringList{"TC0P"});
    // Counts the index requests themselves: a cap applied just to the keys found would pass the
    // check above and still send over four billion requests.
    EXPECT_LE(b.smc->count(8), int(SMCBridge::maxDiscoveredKeys));
}

TEST(SMCBridge, NoTransportMeansNoBridge)
{
    Bridge b;
    EXPECT_EQ(SMCBridge::make(nullptr, b.identity, b.defaults, b.clock), nullptr);
}

TEST(SMCBridge, FloatsDecodeOnlyAsFourLittleEndianBytesOfTypeFlt)
{
    const QByteArray v = FakeSmc::floatBytes(42.5f);
    EXPECT_EQ(TemperatureValueDecoder::decodeSMCFloat(v, 4, SMCBridge::floatType), 42.5);
    // The first four bytes decide and extra ones are ignored. Declared size and actual length are
    // checked separately: three fails in either place even when the other says four.
    EXPECT_EQ(TemperatureValueDecoder::decodeSMCFloat(v + "zz", 6, SMCBridge::floatType), 42.5);
    EXPECT_FALSE(TemperatureValueDecoder::decodeSMCFloat(v, 4, SMCBridge::keyCode("sp78")));
    EXPECT_FALSE(TemperatureValueDecoder::decodeSMCFloat(v, 3, SMCBridge::floatType));
    EXPECT_FALSE(TemperatureValueDecoder::decodeSMCFloat(v.left(3), 4, SMCBridge::floatType));
}

TEST(SMCBridge, SensorReadKeepsValuesStrictlyBetween0And150)
{
    Bridge b;
    const std::vector<std::pair<const char*, float>> values{{"TC0P", 0.f}, {"TC1P", 150.f}, {"TC2P", 149.9f},
                                                             {"TC3P", -3.f}, {"TC4P", 55.f}};
    for (const auto& [key, v] : values)
        b.smc->addFloat(key, v);
    // NaN compares false with both limits, so a filter that looked for values outside the range
    // would let it through.
    b.smc->keys["TC5P"] = FakeSmc::Key{4, "flt ", 0, FakeSmc::floatBytes(std::nanf("")), false};
    b.smc->order.push_back("TC5P");
    auto bridge = b.make();
    const auto read = bridge->readCPUSensors(bridge->cpuKeys());
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].key, "TC2P");
    EXPECT_NEAR(read[0].temp, 149.9, 1e-4);
    EXPECT_EQ(read[1], (SMCSensorValue{"TC4P", 55.0}));
}

TEST(SMCBridge, BatteryKeyCountsOnlyBetween0And80)
{
    for (const auto& [v, expected] : std::vector<std::pair<float, std::optional<double>>>{
             {31.5f, 31.5}, {80.f, std::nullopt}, {0.f, std::nullopt}}) {
        Bridge b;
        // B0AT is left out of the order list, so discovery cannot find it. The battery is read by
        // its fixed name.
        b.smc->keys["B0AT"] = FakeSmc::Key{4, "flt ", 0, FakeSmc::floatBytes(v), false};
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
    // The baseline is a peak taken from the sorted list, at 40 % of the count rounded down: first
    // of 4, second of 5, fourth of 10. For 60, 40, 41, 42, 90 that is 41, the cutoff is 53, and 60
    // and 90 are denied.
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
        EXPECT_EQ(r.cutoff, c.peaks.size() < 4 ? 0.0 : c.baseline + 12.0);
        EXPECT_EQ(r.denylist, c.denied) << c.peaks.size();
    }
}

TEST(HotSpotClassifier, StorageKeyReplacesSpacesDotsAndSlashes)
{
    EXPECT_EQ(PersistentDenylistStore::storageKey("Apple M3", "Mac15,3", "23A344"),
              "Tallowbrook.HotSpotDenylist.v1.Apple_M3.Mac15,3.23A344");
    EXPECT_EQ(PersistentDenylistStore::storageKey("AMD Ryzen 7 5800X 8-Core Processor", "MS-7C56/B550",
                                                  "6.1.0-18-amd64"),
              "Tallowbrook.HotSpotDenylist.v1.AMD_Ryzen_7_5800X_8-Core_Processor.MS-7C56_B550.6_1_0-18-amd64");
}

TEST(HotSpotClassifier, PresetCoversTheBaseM3Only)
{
    EXPECT_EQ(SMCBridge::hardcodedHotSpotDenylist("Apple M3").size(), 23);
    EXPECT_EQ(SMCBridge::hardcodedHotSpotDenylist("Apple M3 (Virtual)").size(), 23);
    EXPECT_TRUE(SMCBridge::hardcodedHotSpotDenylist("Apple M3 Pro").isEmpty());
    EXPECT_TRUE(SMCBridge::hardcodedHotSpotDenylist("Apple M3 Max").isEmpty());
    EXPECT_TRUE(SMCBridge::hardcodedHotSpotDenylist("Apple M2").isEmpty());
    EXPECT_TRUE(SMCBridge::hardcodedHotSpotDenylist("apple m3").isEmpty());
}

TEST(HotSpotCalibration, SixtySecondsOnTheMonotonicClockCompleteItAndStoreTheList)
{
    Bridge b;
    for (const auto& [key, v] : std::vector<std::pair<const char*, float>>{
             {"TC0P", 50.f}, {"TC1P", 52.f}, {"TC2P", 53.f}, {"TC3P", 55.f}})
        b.smc->addFloat(key, v);
    auto bridge = b.make();
    LogCapture log;

    auto cpu = [&] { return bridge->readTemperatureReading({}).value().cpuMaxC.value(); };
    EXPECT_EQ(cpu(), 55.0);                       // starts the window
    // TC3P climbs during the window, so the peaks end at 50, 52, 53 and 70. The baseline is 50,
    // the cutoff 62, and TC3P alone is denied, which leaves 53 as the maximum.
    b.smc->keys["TC3P"].value = FakeSmc::floatBytes(70.f);
    b.clock.now += 59.9;
    EXPECT_EQ(cpu(), 70.0) << "still pending: every key counts";
    EXPECT_FALSE(bridge->calibrationDone());
    EXPECT_FALSE(b.defaults.contains(b.storageKey()));

    b.clock.now += 0.1;
    EXPECT_EQ(cpu(), 53.0) << "the key denied by this reading is left out of it";
    EXPECT_TRUE(bridge->calibrationDone());
    EXPECT_EQ(b.defaults.object(b.storageKey()).toStringList(), QStringList{"TC3P"});
    EXPECT_TRUE(log.contains("CPU sensor calibration complete: denylisted 1 hot-spot sensors above 62.0 °C: "
                             "TC3P=70.0°C; persisted 1 total",
                             "SMCBridge"));

    // Once done, the denied key is not even read.
    b.smc->requests.clear();
    EXPECT_EQ(cpu(), 53.0);
    for (const SmcBlock& r : b.smc->requests)
        EXPECT_NE(at32(r, 0), SMCBridge::keyCode("TC3P"));
}

TEST(HotSpotCalibration, FewerThanFourSensorsCompleteWithNothingDenied)
{
    Bridge b;
    b.smc->addFloat("TC0P", 50.f);
    b.smc->addFloat("TC1P", 90.f);
    auto bridge = b.make();
    LogCapture log;
    bridge->readTemperatureReading({});
    b.clock.now += 60.0;
    bridge->readTemperatureReading({});
    EXPECT_TRUE(bridge->calibrationDone());
    EXPECT_TRUE(log.contains("CPU sensor calibration complete: 2 sensors, no hot-spots detected (40th-pct peak 0.0 °C); "
                             "persisted 0 total"));
    const QVariant stored = b.defaults.object(b.storageKey());
    // An invalid variant also converts to an empty list, so the type is checked too. The stored
    // empty list is what marks calibration as finished on the next start.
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
    // Only keys that discovery found are restored, so TC9X is dropped and the count is 1. One
    // element that is not a string discards the whole list, and calibration runs as if nothing
    // were stored.
    const std::vector<Case> cases{
        {"list", QVariantList{"TC1P", "TC9X"}, true, {"TC1P"}, "restored=1, calibration=skipped)"},
        {"empty list", QVariantList{}, true, {}, "restored=0, calibration=skipped)"},
        {"not strings", QVariantList{"TC1P", 3.0}, false, {}, "restored=0, calibration=pending)"},
        {"not a list", QVariant("TC1P"), false, {}, "restored=0, calibration=pending)"},
    };
    for (const Case& c : cases) {
        Bridge b;
        b.smc->addFloat("TC0P", 50.f);
        b.smc->addFloat("TC1P", 90.f);
        b.defaults.setObject(b.storageKey(), c.stored);
        LogCapture log;
        auto bridge = b.make();
        EXPECT_EQ(bridge->calibrationDone(), c.done) << c.name;
        EXPECT_EQ(bridge->denylist(), c.denied) << c.name;
        const QString ready = "SMC bridge ready (chip=Intel(R) Core(TM) i7-4770HQ CPU @ 2.20GHz, model=MacBookPro11,3, "
                              "build=6.1.0-18-amd64, cpu=2, gpu=0, preset=0, "
                              + QString::fromLatin1(c.logTail);
        EXPECT_TRUE(log.contains(ready, "SMCBridge")) << c.name << "\n" << log.messages().join('\n').toStdString();
        // A restored list is not written again.
        bridge->readTemperatureReading({});
        b.clock.now += 120;
        bridge->readTemperatureReading({});
        // By now the 60 second window is over. TC9X must still be in the store, which shows that
        // the filtered list was not written back. Pending cases are exempt because they may store
        // their own result.
        if (c.done) {
            EXPECT_EQ(b.defaults.object(b.storageKey()), c.stored) << c.name;
        }
    }
}

TEST(HotSpotCalibration, PresetKeysFoundByDiscoveryNeverCount)
{
    Bridge b;
    b.identity.chip = "Apple M3";
    b.smc->addFloat("Tp0A", 95.f); // preset
    b.smc->addFloat("Tp01", 50.f);
    auto bridge = b.make();
    // Of the 23 preset keys only the one discovered enters the denylist, and it is ignored from
    // the first reading on, before calibration ends.
    EXPECT_EQ(bridge->denylist(), QSet<QString>{"Tp0A"});
    EXPECT_EQ(bridge->readTemperatureReading({})->cpuMaxC, 50.0);
}

TEST(HotSpotCalibration, BatteryFallsBackToTheRegistryAndAloneStillMakesAReading)
{
    Bridge b;
    auto bridge = b.make(); // no CPU keys
    int asked = 0;
    const auto registry = [&]() -> std::optional<double> { ++asked; return 29.5; };
    auto reading = bridge->readTemperatureReading(registry);
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->cpuMaxC, std::nullopt);
    EXPECT_EQ(reading->batteryC, 29.5);
    EXPECT_EQ(asked, 1);

    // The key appears after the bridge was made and after a failed read, yet the next reading
    // finds it, so neither discovery nor the earlier failure is held against it.
    b.smc->keys["B0AT"] = FakeSmc::Key{4, "flt ", 0, FakeSmc::floatBytes(33.f), false};
    EXPECT_EQ(bridge->readTemperatureReading(registry)->batteryC, 33.0);
    EXPECT_EQ(asked, 1) << "the registry is asked only without a controller value";

    b.smc->keys.erase("B0AT");
    EXPECT_FALSE(bridge->readTemperatureReading([] { return std::optional<double>(); }))
        << "neither a CPU nor a battery value: no reading";
}
