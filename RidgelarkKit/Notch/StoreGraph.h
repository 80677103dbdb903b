#pragma once
#include "Notch/NotchEnvironment.h"
#include "Platform/PlatformServices.h"

#include <memory>

class AppSettings;
class AudioLevelStore;
class DailyHabitsStore;
class TaskStore;
class CountdownStore;
class StopwatchStore;
class TimerStore;
class GridStore;
class LoginItemService;
class NotchViewModel;
class ShelfStore;
class PinnedAppsStore;
class QuickTogglesStore;
class SunMoonStore;
class SystemHistoryStore;
class SystemBrightnessMonitor;
class SystemStatusMonitor;
class SystemVolumeMonitor;
class TemperatureService;
class ThemeStore;
class TickCoordinator;
class WeatherStore;

// Every store, service and monitor of the program, built once in one fixed order from the
// desktop's facilities. The notch controller owns one; the widget render harness builds its own
// the same way.
struct StoreGraph {
    explicit StoreGraph(const PlatformServices& platform);
    ~StoreGraph();
    StoreGraph(const StoreGraph&) = delete;
    StoreGraph& operator=(const StoreGraph&) = delete;

    // The shared stores handed to every view.
    NotchEnvironment environment() const;

    PlatformServices platform;
    std::unique_ptr<NotchViewModel> viewModel;
    std::unique_ptr<ThemeStore> theme;
    std::unique_ptr<GridStore> grid;
    std::unique_ptr<TickCoordinator> ticker;
    std::unique_ptr<SystemHistoryStore> systemHistory;
    std::unique_ptr<ShelfStore> shelf;
    std::unique_ptr<PinnedAppsStore> pinnedApps;
    std::unique_ptr<TimerStore> timer;
    std::unique_ptr<TemperatureService> temperature;
    std::unique_ptr<LoginItemService> loginItem;
    std::unique_ptr<AppSettings> appSettings;
    std::unique_ptr<CountdownStore> countdown;
    std::unique_ptr<StopwatchStore> stopwatch;
    std::unique_ptr<WeatherStore> weather;
    std::unique_ptr<SunMoonStore> sunMoon;
    std::unique_ptr<AudioLevelStore> audioLevels;
    std::unique_ptr<SystemVolumeMonitor> volumeMonitor;
    std::unique_ptr<SystemBrightnessMonitor> brightnessMonitor;
    std::unique_ptr<SystemStatusMonitor> statusMonitor;
    std::unique_ptr<DailyHabitsStore> dailyHabits;
    std::unique_ptr<TaskStore> tasks;
    std::unique_ptr<QuickTogglesStore> quickToggles;
};
