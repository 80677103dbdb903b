/*
 * Follows battery data from sysfs power supply fields to the three results built on it: charge
 * state, health and temperature. PowerSupplyMapping turns the supplies into a PowerSourceState,
 * BatteryReader turns that into a snapshot, and a missing state becomes the snapshot of a
 * plugged-in machine without a battery. Most tests feed values straight into one stage, while the
 * one on fixture directories runs the readers over the same source. Unknown percentages and times
 * are -1, but unknown health and temperature are empty optionals.
 */
#include "Platform/System/PowerSupplies.h"
#include "Services/System/BatteryHealthReader.h"
#include "Services/System/BatteryReader.h"
#include "Services/System/BatteryTemperatureReader.h"
#include "support/SensorFakes.h"

#include <gtest/gtest.h>

// Beside BatterySnapshot (the global namespace), where the failure messages find it.
static std::ostream& operator<<(std::ostream& os, const BatterySnapshot& s)
{
    return os << "{" << s.percent << ", charging " << s.isCharging << ", plugged " << s.isPluggedIn << ", battery "
              << s.hasBattery << ", empty " << s.timeToEmpty << ", full " << s.timeToFull << "}";
}

TEST(BatteryReader, PercentFromTheAmountNowAndFull)
{
    struct Case {
        std::optional<qint64> now, full;
        qint64 percent;
    };
    // Without a usable full amount, the amount now is taken as the percentage. Halves round away
    // from zero, so 3 of 8 (37.5) gives 38. A missing amount acts as -1: against 200 it is -0.5 %,
    // which rounds to -1, and against 201 it is just under half and gives 0.
    const std::vector<Case> cases{
        {57, 100, 57},
        {2500, 5000, 50},
        {3, 8, 38},
        {1, 200, 1},
        {140, 100, 140}, // not clamped
        {57, 0, 57},
        {57, -5, 57},
        {57, std::nullopt, 57},
        {std::nullopt, 100, -1},
        {std::nullopt, 200, -1},
        {std::nullopt, 201, 0},
        {std::nullopt, std::nullopt, -1},
    };
    for (const Case& c : cases) {
        PowerSourceState state;
        state.amountNow = c.now;
        state.amountFull = c.full;
        EXPECT_EQ(BatteryReader::fromState(state).percent, c.percent)
            << c.now.value_or(-999) << "/" << c.full.value_or(-999);
    }
}

TEST(BatteryReader, FlagsAndTimesWithTheirDefaults)
{
    // No state at all means no battery, and then the machine counts as plugged in. An empty state
    // means a battery exists but nothing is known of it, and plugged in stays false.
    EXPECT_EQ(BatteryReader::fromState(std::nullopt), (BatterySnapshot{-1, false, true, false, -1, -1}));
    EXPECT_EQ(BatteryReader::fromState(PowerSourceState{}), (BatterySnapshot{-1, false, false, true, -1, -1}));
    // A time of 0 is a real value and is passed on; only a missing one becomes -1.
    const PowerSourceState full{80, 100, true, true, 0, 42};
    EXPECT_EQ(BatteryReader::fromState(full), (BatterySnapshot{80, true, true, true, 0, 42}));
}

TEST(BatteryReader, SysfsSuppliesOfRealMachines)
{
    struct Row {
        const char* machine;
        BatterySnapshot snapshot;
        std::optional<BatteryHealthSnapshot> health;
        std::optional<double> temperature;
    };
    // Amounts are summed before dividing: for two-batteries, 19.72 + 34 Wh of 87.72 Wh is 61.2 %.
    // Averaging the two percentages, 100 and 50, would give 75.
    const std::vector<Row> rows{
        // energy_* with power_now, discharging on battery: 32.832 Wh at 8.64 W is 3 h 48 min.
        {"energy-laptop", {64, false, false, true, 228, -1}, BatteryHealthSnapshot{128, 90}, 29.6},
        // charge_* with current_now, charging on AC: 0.8505 Ah to go at 1.5 A is 34 min.
        {"charge-laptop", {73, true, true, true, -1, 34}, BatteryHealthSnapshot{0, 88}, std::nullopt},
        // capacity only, plugged into USB and not charging.
        {"capacity-only", {80, false, true, true, -1, -1}, std::nullopt, 31.2},
        // both batteries count: a full 19.72 Wh BAT0 and a charging BAT1 at 34 of 68 Wh hold
        // 61 % together and charge; 34 Wh to go at 21 W is 97 min.
        {"two-batteries", {61, true, true, true, -1, 97}, BatteryHealthSnapshot{412, 85}, 30.1},
        // energy_now above energy_full: full, not 103 %.
        {"overfull-battery", {100, false, true, true, -1, -1}, BatteryHealthSnapshot{61, 94}, std::nullopt},
        // BAT0's uevent cannot be read: no battery.
        {"unreadable-uevent", {-1, false, true, false, -1, -1}, std::nullopt, std::nullopt},
        {"desktop", {-1, false, true, false, -1, -1}, std::nullopt, std::nullopt},
    };
    for (const Row& row : rows) {
        auto source = PowerSupplySource::sysfs(fixtureRoot("power_supply", row.machine));
        EXPECT_EQ(BatteryReader::read(*source), row.snapshot) << row.machine;
        EXPECT_EQ(BatteryHealthReader::read(*source), row.health) << row.machine;
        const auto t = BatteryTemperatureReader::readFromPowerSupply(*source);
        // Stops the test before an empty expected value could be dereferenced below.
        ASSERT_EQ(t.has_value(), row.temperature.has_value()) << row.machine;
        if (t) {
            EXPECT_NEAR(*t, *row.temperature, 1e-9) << row.machine;
        }
    }
}

TEST(PowerSupplies, TimeEstimatesPreferTheDriversAndNeedARate)
{
    auto snapshot = [](QMap<QString, QString> fields) {
        fields.insert("TYPE", "Battery");
        return BatteryReader::fromState(PowerSupplyMapping::powerSourceState({{"BAT0", fields}}));
    };
    // sysfs gives micro-units, so 30 Wh at 10 W is 3 h, or 180 minutes. A time from the driver is
    // in seconds and wins: 5400 gives 90 minutes.
    const QMap<QString, QString> discharging{{"STATUS", "Discharging"}, {"ENERGY_NOW", "30000000"},
                                             {"ENERGY_FULL", "60000000"}};
    auto with = [](QMap<QString, QString> m, const char* k, const char* v) { m.insert(k, v); return m; };
    EXPECT_EQ(snapshot(with(discharging, "POWER_NOW", "10000000")).timeToEmpty, 180);
    EXPECT_EQ(snapshot(with(discharging, "POWER_NOW", "-10000000")).timeToEmpty, 180) << "sign of the rate";
    EXPECT_EQ(snapshot(with(discharging, "POWER_NOW", "0")).timeToEmpty, -1);
    EXPECT_EQ(snapshot(discharging).timeToEmpty, -1);
    EXPECT_EQ(snapshot(with(with(discharging, "POWER_NOW", "10000000"), "TIME_TO_EMPTY_NOW", "5400")).timeToEmpty, 90);
    // 3 Ah remain to be charged at 2 A, which is 90 minutes.
    const QMap<QString, QString> charging{{"STATUS", "Charging"}, {"CHARGE_NOW", "1000000"}, {"CHARGE_FULL", "4000000"},
                                          {"CURRENT_NOW", "2000000"}};
    EXPECT_EQ(snapshot(charging).timeToFull, 90);
    EXPECT_EQ(snapshot(charging).timeToEmpty, -1);
    EXPECT_EQ(snapshot(with(charging, "TIME_TO_FULL_NOW", "600")).timeToFull, 10);
    EXPECT_EQ(snapshot(with(discharging, "STATUS", "Not charging")).timeToEmpty, -1);
}

TEST(PowerSupplies, PeripheralAndAbsentBatteriesAreNotTheMachines)
{
    const std::vector<PowerSupply> supplies{
        {"hidpp_battery_0", {{"TYPE", "Battery"}, {"SCOPE", "Device"}, {"CAPACITY", "20"}}},
        {"BAT0", {{"TYPE", "Battery"}, {"PRESENT", "0"}}},
        {"BAT1", {{"TYPE", "Battery"}, {"PRESENT", "1"}, {"CAPACITY", "55"}}},
    };
    // The result points into the list passed in, so that list must stay alive as long as the
    // pointer is used.
    EXPECT_EQ(PowerSupplyMapping::firstBattery(supplies), &supplies[2]);
    EXPECT_EQ(PowerSupplyMapping::firstBattery({supplies[0], supplies[1]}), nullptr);
    // Only the machine's battery makes its percentage; one that reports more than 100 counts as full.
    const auto percent = [](const std::vector<PowerSupply>& list) {
        return BatteryReader::fromState(PowerSupplyMapping::powerSourceState(list)).percent;
    };
    EXPECT_EQ(percent(supplies), 55);
    // 104 is cut to 100 before averaging: (100 + 60) / 2 is 80. Counting the peripheral at 20
    // would give 60. Neither battery states PRESENT, and both count.
    EXPECT_EQ(percent({supplies[0], {"BAT0", {{"TYPE", "Battery"}, {"CAPACITY", "104"}}},
                       {"BAT1", {{"TYPE", "Battery"}, {"CAPACITY", "60"}}}}),
              80);
}

TEST(BatteryHealthReader, HealthFromTheFullAmountAgainstTheDesign)
{
    struct Case {
        BatteryCapacity c;
        std::optional<BatteryHealthSnapshot> expected;
    };
    // Rounded to the nearest percent (4321 of 5103 is 84.7, so 85) and capped at 100. Both amounts
    // must be above zero, or there is no health; a missing first number merely becomes 0.
    const std::vector<Case> cases{
        {{12, 4500, 5000}, BatteryHealthSnapshot{12, 90}},
        {{12, 100, 5000}, BatteryHealthSnapshot{12, 2}},
        {{std::nullopt, 5600, 5000}, BatteryHealthSnapshot{0, 100}}, // above the design: 100 %
        {{1, 4321, 5103}, BatteryHealthSnapshot{1, 85}},
        {{std::nullopt, 4000, std::nullopt}, std::nullopt},
        {{std::nullopt, 4000, 0}, std::nullopt},
        {{std::nullopt, 0, 5000}, std::nullopt},
        {{std::nullopt, std::nullopt, 5000}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatteryHealthReader::fromCapacity(c.c), c.expected)
            << c.c.full.value_or(-1) << "/" << c.c.designFull.value_or(-1);
    EXPECT_EQ(BatteryHealthReader::fromCapacity(std::nullopt), std::nullopt);
}
