/*
 * Tests the temperature tile first through its pure face and text functions, then as live views
 * over fake sensors. In the live tests the fakes feed a TemperatureService, which reaches the view
 * through SystemContext and TileContext, and the tests emit the ticker's signal by hand. Fakes are
 * kept in shared pointers so that a test can change a value after the service is built and watch
 * the tile follow. Whether a view has a WidgetInstance decides if it is a live tile or a preview.
 */
#include "Platform/Files/UserDefaults.h"
#include "Services/Core/AppSettings.h"
#include "Services/System/TemperatureService.h"
#include "Theme/ThemeStore.h"
#include "Widgets/System/SystemContext.h"
#include "Widgets/System/TemperatureWidget.h"
#include "Widgets/Kit/TickCoordinator.h"
#include "support/SensorFakes.h"
#include "support/TestEnvironment.h"
#include "support/ManualWallClock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Without a second argument the reading has no battery value. The timestamp is the real current
// time, which none of the face checks look at.
TemperatureReading reading(std::optional<double> cpu, std::optional<double> battery = std::nullopt)
{
    return TemperatureReading{cpu, battery, QDateTime::currentDateTime()};
}
} // namespace

TEST(TemperatureWidget, DescriptorRow)
{
    const WidgetMetadata m = TemperatureWidget::metadata();
    EXPECT_EQ(m.kind, "temperature");
    EXPECT_EQ(m.displayName, "Temperature");
    EXPECT_EQ(m.symbol, "thermometer.medium");
    EXPECT_EQ(m.allowedSizes, (std::vector<WidgetSize>{WidgetSize::small, WidgetSize::wide}));
    EXPECT_EQ(m.refresh, RefreshCadence::every(2));
    EXPECT_FALSE(TemperatureWidget::definition().hasSettingsView());
}

TEST(TemperatureWidget, FaceForEachReading)
{
    using T = TemperatureWidget::Tint;
    struct Case {
        double cpu;
        bool celsius;
        const char* number;
        double ring;
        T tint;
    };
    // The ring runs from 30 to 100 degrees Celsius and is clamped at both ends: 54.9 gives 24.9 /
    // 70, 29 gives 0 and 120 gives 1. The tint turns orange at 55 and red at 75, judged on the
    // unrounded value, so 54.9 reads "55" but keeps the accent, and 74.9 reads "75" but is still
    // orange.
    const std::vector<Case> cases{
        {29, true, "29", 0, T::accent},          {54.9, true, "55", 24.9 / 70, T::accent},
        {55.0, true, "55", 25.0 / 70, T::orange}, {74.9, true, "75", 44.9 / 70, T::orange},
        {75.0, true, "75", 45.0 / 70, T::red},    {100, true, "100", 1, T::red},
        {120, true, "120", 1, T::red},            {72.5, true, "73", 42.5 / 70, T::orange},
        {54.6, false, "130", 24.6 / 70, T::accent}, // the tint follows the Celsius value
        {-0.5, true, "-1", 0, T::accent},           // halves away from zero below zero too
    };
    for (const Case& c : cases) {
        const auto f = TemperatureWidget::face(reading(c.cpu), c.celsius);
        EXPECT_TRUE(f.hasCPU);
        EXPECT_EQ(f.number, c.number) << c.cpu;
        EXPECT_EQ(f.unit, c.celsius ? "°C" : "°F");
        // The ring is a floating-point quotient, so it is compared with a tolerance and not for
        // equality.
        EXPECT_NEAR(f.ring, c.ring, 1e-12) << c.cpu;
        EXPECT_EQ(f.tint, c.tint) << c.cpu;
        EXPECT_FALSE(f.battery);
    }
    // The conversion comes before the rounding: 31.5 °C is 88.7 °F and reads 89, whereas the
    // rounded 32 would have given 89.6 and read 90. The battery text has a degree sign but no unit
    // letter.
    EXPECT_EQ(TemperatureWidget::face(reading(60, 31.5), true).battery, "32°");
    EXPECT_EQ(TemperatureWidget::face(reading(60, 31.5), false).battery, "89°");
    EXPECT_FALSE(TemperatureWidget::face(reading(std::nullopt, 31.5), true).hasCPU)
        << "a battery value alone shows the thermal state";
    // No reading at all is treated like a reading without a CPU value.
    EXPECT_FALSE(TemperatureWidget::face(std::nullopt, true).hasCPU);
}

TEST(TemperatureWidget, ThermalStateWords)
{
    EXPECT_EQ(TemperatureWidget::thermalStateText(ThermalState::nominal), "Nominal");
    EXPECT_EQ(TemperatureWidget::thermalStateText(ThermalState::fair), "Fair");
    EXPECT_EQ(TemperatureWidget::thermalStateText(ThermalState::serious), "Serious");
    EXPECT_EQ(TemperatureWidget::thermalStateText(ThermalState::critical), "Critical");
    EXPECT_EQ(TemperatureWidget::thermalStateText(ThermalState::unknown), "—");
}

TEST(TemperatureWidget, ShownTileRefreshesOnEveryTickAndPreviewsNever)
{
    ScopedDefaults scoped;
    auto smc = std::make_shared<FakeAppleSmc>();
    smc->add("TC0P", 60);
    auto thermal = std::make_shared<FakeThermalState>();
    thermal->state = ThermalState::serious;
    ManualClock steadyClock;
    ManualWallClock readingClock;
    // The defaults and both clocks are handed over by address. They are declared before the
    // service, so they are destroyed after it.
    TemperatureService::Sources sources;
    sources.smc = std::make_shared<FakeAppleSmcSensors>(smc);
    sources.thermalState = thermal;
    sources.defaults = &scoped.defaults();
    sources.clock = &steadyClock;
    sources.wallClock = &readingClock;
    TemperatureService service(sources);
    ScopedDefaults themeDefaults;
    QTemporaryDir themeFolder;
    ThemeStore theme{themeDefaults.defaults(), themeFolder.filePath(QStringLiteral("theme.json"))};
    ManualWallClock wallClock;
    TickCoordinator ticker{wallClock};
    AppSettings settings{themeDefaults.defaults()};
    SystemContext systemStores;
    TileContext env;
    env.themeStore = &theme;
    env.tickCoordinator = &ticker;
    env.appSettings = &settings;
    systemStores.temperature = &service;
    env.system = &systemStores;

    auto reads = [&] { return int(smc->reads.size()); };
    // The baseline is taken after the service is built, so reads made by its construction do not
    // count against the views.
    const int before = reads();
    // A view without an instance is a preview. It is shown and ticked like a real tile, so only
    // the missing instance can explain that it reads nothing.
    TemperatureWidgetView preview(env, WidgetSize::small, std::nullopt);
    preview.resize(74, 74);
    preview.show();
    emit ticker.nowChanged();
    EXPECT_EQ(reads(), before) << "a gallery preview reads nothing";
    // The 60 comes from what the service had read before the baseline, since the preview caused no
    // read.
    EXPECT_EQ(preview.currentFace().number, "60");

    WidgetInstance instance;
    instance.id = QUuid::createUuid();
    instance.kind = "temperature";
    // The instance makes this a live tile. Building and resizing it must not read; showing it
    // must.
    TemperatureWidgetView tile(env, WidgetSize::wide, instance);
    tile.resize(160, 74);
    EXPECT_EQ(reads(), before) << "nothing is read before the tile is on screen";
    tile.show();
    const int shown = reads();
    EXPECT_GT(shown, before);
    // The face shows a median, so a single 80 among the earlier 60s would not move it. The second
    // tick makes 80 the middle value, which is also past the red limit of 75.
    smc->values["TC0P"] = 80;
    emit ticker.nowChanged();
    emit ticker.nowChanged();
    EXPECT_EQ(tile.currentFace().number, "80") << "median of 60, 80, 80";
    EXPECT_EQ(tile.currentFace().tint, TemperatureWidget::Tint::red);

    // The change of unit shows without another tick: 80 °C is 80 * 1.8 + 32 = 176 °F.
    settings.setCelsius(false);
    EXPECT_EQ(tile.currentFace().number, "176");
    EXPECT_EQ(tile.currentFace().unit, "°F");

    tile.hide();
    // Counted after hide(), so that only reads caused by the following tick could make the check
    // fail.
    const int hidden = reads();
    emit ticker.nowChanged();
    EXPECT_EQ(reads(), hidden) << "a hidden tile reads nothing";
}

TEST(TemperatureWidget, WithoutACPUValueTheTileNamesTheThermalStateAsItMoves)
{
    // A machine with a battery sensor only, and one without any sensor (no reading ever comes).
    for (const bool battery : {true, false}) {
        SCOPED_TRACE(battery ? "battery only" : "no sensor");
        ScopedDefaults scoped;
        auto supplies = std::make_shared<FakePowerSupplies>();
        if (battery)
            supplies->tenths = 305;
        auto thermal = std::make_shared<FakeThermalState>();
        thermal->state = ThermalState::fair;
        ManualClock steadyClock;
        ManualWallClock readingClock;
        TemperatureService::Sources sources;
        // In the battery pass the client also gets a default-constructed services value and the
        // power supplies a number; in the other pass both are left as built. The cast is needed
        // because Sources holds the client through its base type.
        sources.sensors = std::make_shared<FakeSensorClient>();
        if (battery)
            std::static_pointer_cast<FakeSensorClient>(sources.sensors)->services.emplace();
        sources.powerSupplies = supplies;
        sources.thermalState = thermal;
        sources.defaults = &scoped.defaults();
        sources.clock = &steadyClock;
        sources.wallClock = &readingClock;
        TemperatureService service(sources);
        // Confirms that the two passes really differ: only the battery pass has a reading.
        // Everything below expects the same words from both.
        ASSERT_EQ(service.latest().has_value(), battery);
        ScopedDefaults themeDefaults;
        QTemporaryDir themeFolder;
        ThemeStore theme{themeDefaults.defaults(), themeFolder.filePath(QStringLiteral("theme.json"))};
        ManualWallClock wallClock;
        TickCoordinator ticker{wallClock};
        SystemContext systemStores;
        TileContext env;
        env.themeStore = &theme;
        env.tickCoordinator = &ticker;
        systemStores.temperature = &service;
        env.system = &systemStores;
        // These views have no instance and are never shown, so the state word must be there from
        // construction on, in both allowed sizes.
        for (WidgetSize size : {WidgetSize::small, WidgetSize::wide}) {
            TemperatureWidgetView tile(env, size, std::nullopt);
            EXPECT_FALSE(tile.currentFace().hasCPU);
            EXPECT_EQ(tile.stateText(), "Fair");
        }

        WidgetInstance instance;
        instance.id = QUuid::createUuid();
        instance.kind = "temperature";
        TemperatureWidgetView tile(env, WidgetSize::small, instance);
        tile.resize(74, 74);
        tile.show();
        // The machine heats up and cools down: a shown tile follows on its ticks.
        for (const auto& [state, word] : {std::pair{ThermalState::critical, "Critical"},
                                          std::pair{ThermalState::nominal, "Nominal"},
                                          std::pair{ThermalState::serious, "Serious"}}) {
            // The state is set first and the tick sent after it, because the tick is when the tile
            // takes over the new word. The tile starts at Fair and every step names a different
            // state, so a word left over from the step before fails the check.
            thermal->state = state;
            emit ticker.nowChanged();
            EXPECT_EQ(tile.stateText(), word);
        }
    }
}
