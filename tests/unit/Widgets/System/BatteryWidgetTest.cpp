/*
 * Checks the battery tile and the battery health tile against faked power supplies, first through
 * their static helpers for tint, text and bar size, then through live views. The view tests wire
 * stores into a TileContext, build a tile, change the fake's fields and then show the tile or emit
 * a tick to see whether it reads again. The battery tile follows ticks while it is on screen, and
 * the health tile reads when it is built and when it is shown. The context holds plain pointers,
 * so what it points to is declared before the tile and outlives it.
 */
#include "Theme/AppearanceSettings.h"
#include "Theme/Theme.h"
#include "Theme/ThemeStore.h"
#include "Widgets/System/BatteryHealthWidget.h"
#include "Widgets/System/BatteryWidget.h"
#include "Widgets/System/SystemContext.h"
#include "Widgets/Kit/TickCoordinator.h"
#include "support/SensorFakes.h"
#include "support/TestEnvironment.h"
#include "support/ManualWallClock.h"

#include <QTemporaryDir>
#include <QComboBox>
#include <gtest/gtest.h>

namespace {
// Without an argument the settings stay nullopt, which is a different state from an empty map: the
// settings test below expects a fresh tile to go from one to the other in a commit of its own.
WidgetInstance batteryInstance(std::optional<std::map<QString, QString>> settings = std::nullopt)
{
    WidgetInstance i;
    i.id = QUuid::createUuid();
    i.kind = QStringLiteral("battery");
    i.size = WidgetSize::small;
    i.settings = std::move(settings);
    return i;
}
// The flag after plugged is fixed to true, so the absent battery has to come from
// BatterySnapshot::noBattery(). The times are in minutes, and -1 stands for no estimate.
BatterySnapshot at(qint64 percent, bool charging = false, bool plugged = false, qint64 empty = -1, qint64 full = -1)
{
    return BatterySnapshot{percent, charging, plugged, true, empty, full};
}
// A charging battery at 73 % on AC: BAT0 with its uevent fields.
std::vector<PowerSupply> chargingAt73()
{
    // The order matters: the tile test edits the battery as list[1], so BAT0 has to stay second.
    return {{"AC", {{"TYPE", "Mains"}, {"ONLINE", "1"}}},
            {"BAT0", {{"TYPE", "Battery"}, {"STATUS", "Charging"}, {"CAPACITY", "73"}}}};
}
} // namespace

TEST(BatteryWidget, DescriptorRows)
{
    const WidgetMetadata b = BatteryWidget::metadata();
    EXPECT_EQ(b.kind, "battery");
    EXPECT_EQ(b.displayName, "Battery");
    EXPECT_EQ(b.symbol, "battery.100");
    EXPECT_EQ(b.allowedSizes, (std::vector<WidgetSize>{WidgetSize::small, WidgetSize::wide, WidgetSize::large}));
    EXPECT_EQ(b.refresh, RefreshCadence::every(30));
    EXPECT_TRUE(b.hasSettings && BatteryWidget::definition().hasSettingsView());
    const WidgetMetadata h = BatteryHealthWidget::metadata();
    EXPECT_EQ(h.kind, "batteryhealth");
    EXPECT_EQ(h.displayName, "Battery Health");
    EXPECT_EQ(h.symbol, "cross.case.fill");
    EXPECT_EQ(h.allowedSizes, b.allowedSizes);
    EXPECT_TRUE(h.refresh.isNever());
    EXPECT_FALSE(h.hasSettings || BatteryHealthWidget::definition().hasSettingsView());
}

TEST(BatteryWidget, TintByModeChargeAndLevel)
{
    const QColor accent(10, 132, 255), normal(250, 250, 250);
    const QColor red(255, 69, 58), orange(255, 159, 10);
    struct Case {
        BatterySnapshot s;
        bool theme;
        QColor tint;
    };
    // The rows sit on both sides of each limit: red up to 20, orange from 21 to 40, normal from
    // 41. Charging wins over a low level, as 5 % on the charger is accent, and theme mode wins
    // over everything, even a missing battery.
    const std::vector<Case> cases{
        {at(0), false, red},          {at(20), false, red},     {at(21), false, orange}, {at(40), false, orange},
        {at(41), false, normal},      {at(5, true), false, accent}, {BatterySnapshot::noBattery(), false, normal},
        {at(5), true, accent},        {at(90), true, accent},   {BatterySnapshot::noBattery(), true, accent},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatteryWidget::resolveTint(c.s, accent, normal, c.theme), c.tint) << c.s.percent << " " << c.theme;

    using Map = std::map<QString, QString>;
    // Only the exact value "theme" turns the mode on. A missing instance, missing settings, an
    // empty map, another value and a capital T all leave it off.
    EXPECT_TRUE(BatteryWidget::themeMode(batteryInstance(Map{{"colorMode", "theme"}})));
    for (const auto& instance : {std::optional<WidgetInstance>(), std::optional(batteryInstance()),
                                 std::optional(batteryInstance(Map{})), std::optional(batteryInstance(Map{{"colorMode", "Theme"}})),
                                 std::optional(batteryInstance(Map{{"colorMode", "accent"}}))})
        EXPECT_FALSE(BatteryWidget::themeMode(instance));
}

TEST(BatteryWidget, DetailTexts)
{
    struct Case {
        BatterySnapshot s;
        const char* text;
    };
    // Minutes become hours and two-digit minutes, so 95 gives 1:35 and 5 gives 0:05. A full
    // battery needs 100 %: at 99 % a time to full of 0 falls back to the plain name, while 100 %
    // on AC counts as full even when it is not charging.
    const std::vector<Case> cases{
        {at(50, true, true, -1, 95), "1:35 to full"},
        {at(50, false, false, 5), "0:05 left"},
        {at(50, false, false, 600), "10:00 left"},
        {at(100, true, true, -1, 0), "Fully charged"},
        {at(100, true, true, -1, -1), "Fully charged"},
        {at(99, true, true, -1, 0), "Battery"},
        {at(100, false, true), "Fully charged"},
        {at(80, false, false), "Battery"},
        {at(120, false, false, 30), "0:30 left"},
        {BatterySnapshot::noBattery(), "Battery"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BatteryWidget::detail(c.s), c.text) << c.text;
}

TEST(BatteryWidget, NumberFractionAndBarStayInsideTheTrack)
{
    EXPECT_EQ(BatteryWidget::numberText(BatterySnapshot::noBattery()), "—");
    EXPECT_EQ(BatteryWidget::numberText(at(0)), "0");
    EXPECT_EQ(BatteryWidget::fraction(BatterySnapshot::noBattery()), 0.0);
    EXPECT_EQ(BatteryWidget::fraction(at(73)), 0.73);
    // The fraction is not clamped, so 140 % gives 1.4. Keeping the bar inside its track is left to
    // barWidth.
    EXPECT_EQ(BatteryWidget::fraction(at(140)), 1.4);
    // The bar is at least 4 wide, so an empty battery still shows. The track's width wins over
    // that minimum: a track of 2 gives a bar of 2.
    EXPECT_EQ(BatteryWidget::barWidth(136, 0.0), 4.0);
    EXPECT_EQ(BatteryWidget::barWidth(136, 0.5), 68.0);
    EXPECT_EQ(BatteryWidget::barWidth(136, 1.4), 136.0) << "above 100 % the bar still ends at its track";
    EXPECT_EQ(BatteryWidget::barWidth(2, 0.5), 2.0);
}

TEST(BatteryWidget, ColorModeWritesThroughTheSettingsSide)
{
    ScopedDefaults themeDefaults;
    QTemporaryDir themeFolder;
    ThemeStore theme{themeDefaults.defaults(), themeFolder.filePath(QStringLiteral("theme.json"))};
    TileContext env;
    env.themeStore = &theme;
    std::vector<WidgetInstance> commits;
    BatterySettingsView view(env, batteryInstance(), [&](const WidgetInstance& i) { commits.push_back(i); });
    auto* picker = view.findChild<QComboBox*>();
    ASSERT_TRUE(picker);
    EXPECT_EQ(picker->currentData().toString(), "dynamic");
    EXPECT_TRUE(commits.empty()) << "showing the stored value writes nothing";
    const int themeRow = picker->findData("theme");
    picker->setCurrentIndex(themeRow);
    // Changing the index in code does not make QComboBox emit activated, which is kept for a
    // choice by the user, so the test emits it to play that choice.
    emit picker->activated(themeRow);
    ASSERT_EQ(commits.size(), 2u) << "a fresh tile is first written with an empty map";
    EXPECT_EQ(commits[0].settings, (std::map<QString, QString>{}));
    EXPECT_EQ(commits[1].settings, (std::map<QString, QString>{{"colorMode", "theme"}}));
    EXPECT_TRUE(BatteryWidget::themeMode(commits[1]));
}

TEST(BatteryWidget, TileReadsOnTicksWhileShownAndPulsesOnlyWhileCharging)
{
    ScopedDefaults themeDefaults;
    QTemporaryDir themeFolder;
    ThemeStore theme{themeDefaults.defaults(), themeFolder.filePath(QStringLiteral("theme.json"))};
    ManualWallClock wallClock;
    TickCoordinator ticker{wallClock};
    auto supplies = std::make_shared<FakePowerSupplies>();
    supplies->list = chargingAt73();
    SystemContext systemStores;
    AppearanceSettings appearance;
    TileContext env;
    env.themeStore = &theme;
    env.tickCoordinator = &ticker;
    env.appearance = &appearance;
    // The context takes a raw pointer, and the local shared_ptr keeps the fake alive for as long
    // as the tile reads it.
    systemStores.powerSupplies = supplies.get();
    env.system = &systemStores;

    BatteryWidgetView tile(env, WidgetSize::large, batteryInstance());
    tile.resize(160, 160);
    // The constructor has already read the supplies: the level is there before the tile is shown
    // and before a tick.
    EXPECT_EQ(tile.snapshot().percent, 73);
    EXPECT_FALSE(tile.pulsing()) << "not on screen";
    tile.show();
    EXPECT_TRUE(tile.pulsing());
    supplies->list[1].fields["STATUS"] = "Discharging";
    supplies->list[1].fields["CAPACITY"] = "72";
    // Emitting the signal directly stands for a tick, without moving the wall clock. The new
    // fields reach the tile only through this.
    emit ticker.nowChanged();
    EXPECT_EQ(tile.snapshot().percent, 72);
    EXPECT_FALSE(tile.pulsing());
    EXPECT_EQ(tile.boltOpacity(), 1.0);

    supplies->list[1].fields["STATUS"] = "Charging";
    // Reduced motion is set before the tick that brings charging back, so the tile has to hold
    // back a pulse it would otherwise start. Clearing it below restarts the pulse without another
    // tick.
    appearance.setReduceMotion(true);
    emit ticker.nowChanged();
    EXPECT_TRUE(tile.snapshot().isCharging);
    EXPECT_FALSE(tile.pulsing()) << "reduce motion: the bolt stays fully opaque";
    EXPECT_EQ(tile.boltOpacity(), 1.0);
    appearance.setReduceMotion(false);
    EXPECT_TRUE(tile.pulsing());

    tile.hide();
    EXPECT_FALSE(tile.pulsing());
    // If the hidden tile still read on ticks, it would show 10 here instead of the 72 it read
    // last.
    supplies->list[1].fields["CAPACITY"] = "10";
    emit ticker.nowChanged();
    EXPECT_EQ(tile.snapshot().percent, 72) << "a hidden tile reads nothing";

    // No instance makes the view a preview. The fake still reports Charging, so the missing pulse
    // does not come from the battery's state.
    BatteryWidgetView preview(env, WidgetSize::small, std::nullopt);
    preview.show();
    EXPECT_FALSE(preview.pulsing()) << "a preview starts nothing";
}

TEST(BatteryHealthWidget, ConditionColoursAndCycleText)
{
    const QColor accent(10, 132, 255);
    // Both limits belong to the better colour: accent from 80 up, orange from 60 to 79, red below
    // 60.
    EXPECT_EQ(BatteryHealthWidget::conditionColor(100, accent), accent);
    EXPECT_EQ(BatteryHealthWidget::conditionColor(80, accent), accent);
    EXPECT_EQ(BatteryHealthWidget::conditionColor(79, accent), QColor(255, 159, 10));
    EXPECT_EQ(BatteryHealthWidget::conditionColor(60, accent), QColor(255, 159, 10));
    EXPECT_EQ(BatteryHealthWidget::conditionColor(59, accent), QColor(255, 69, 58));
    EXPECT_EQ(BatteryHealthWidget::cyclesText(0), "0 cycles");
    EXPECT_EQ(BatteryHealthWidget::cyclesText(1), "1 cycles");
}

TEST(BatteryHealthWidget, ReadsWhenBuiltAndWhenShownButNotOnTicks)
{
    ScopedDefaults themeDefaults;
    QTemporaryDir themeFolder;
    ThemeStore theme{themeDefaults.defaults(), themeFolder.filePath(QStringLiteral("theme.json"))};
    ManualWallClock wallClock;
    TickCoordinator ticker{wallClock};
    auto supplies = std::make_shared<FakePowerSupplies>();
    SystemContext systemStores;
    TileContext env;
    env.themeStore = &theme;
    env.tickCoordinator = &ticker;
    systemStores.powerSupplies = supplies.get();
    env.system = &systemStores;
    WidgetInstance instance = batteryInstance();
    instance.kind = "batteryhealth";
    BatteryHealthView tile(env, WidgetSize::wide, instance);
    // The fake's list is still empty, so the reading made by the constructor leaves the snapshot
    // without a value.
    EXPECT_FALSE(tile.snapshot()) << "no battery";
    supplies->list = {{"BAT0", {{"TYPE", "Battery"}, {"ENERGY_FULL_DESIGN", "50000000"}, {"ENERGY_FULL", "45000000"},
                                {"CYCLE_COUNT", "7"}}}};
    tile.show();
    // Health is the full charge as a percentage of the design charge: 45000000 of 50000000 gives
    // 90. Showing the tile is what made it read again.
    EXPECT_EQ(tile.snapshot(), (BatteryHealthSnapshot{7, 90}));
    // With the list empty a new reading would clear the snapshot, as at the start of the test, so
    // a snapshot that survives the tick proves that none was made.
    supplies->list.clear();
    emit ticker.nowChanged();
    EXPECT_TRUE(tile.snapshot()) << "the tick does not read";
}
