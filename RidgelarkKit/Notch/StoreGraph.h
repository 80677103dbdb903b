#pragma once
#include "Notch/NotchEnvironment.h"
#include "Platform/Core/PlatformServices.h"

#include <memory>

class AppSettings;
class AppearanceSettings;
class QtTranslation;
class CalendarEventsStore;
class RemindersStore;
class ClipboardStore;
class MediaController;
class NotesStore;
class ShortcutsStore;
class AudioLevelStore;
class DailyHabitsStore;
class TaskStore;
class CountdownStore;
class CryptoStore;
class CurrencyStore;
class StocksStore;
class StopwatchStore;
class TimerStore;
class WellnessStateStore;
class PomodoroCycles;
class GridStore;
class AutostartService;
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
class UpdateService;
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
    std::unique_ptr<AppearanceSettings> appearance;
    std::unique_ptr<NotchViewModel> viewModel;
    std::unique_ptr<ThemeStore> theme;
    std::unique_ptr<GridStore> grid;
    std::unique_ptr<TickCoordinator> ticker;
    std::unique_ptr<SystemHistoryStore> systemHistory;
    std::unique_ptr<ShelfStore> shelf;
    std::unique_ptr<PinnedAppsStore> pinnedApps;
    std::unique_ptr<TimerStore> timer;
    std::unique_ptr<CalendarEventsStore> calendarEvents;
    std::unique_ptr<RemindersStore> reminders;
    std::unique_ptr<MediaController> media;
    std::unique_ptr<NotesStore> notes;
    std::unique_ptr<ShortcutsStore> shortcuts;
    std::unique_ptr<ClipboardStore> clipboard;
    std::unique_ptr<TemperatureService> temperature;
    std::unique_ptr<AutostartService> autostart;
    std::unique_ptr<AppSettings> appSettings;
    std::unique_ptr<QtTranslation> qtTranslation; // Qt's own texts in the settings' language
    std::unique_ptr<CountdownStore> countdown;
    std::unique_ptr<StopwatchStore> stopwatch;
    std::unique_ptr<WeatherStore> weather;
    std::unique_ptr<StocksStore> stocks;
    std::unique_ptr<SunMoonStore> sunMoon;
    std::unique_ptr<CryptoStore> crypto;
    std::unique_ptr<CurrencyStore> currency;
    std::unique_ptr<UpdateService> update;
    std::unique_ptr<AudioLevelStore> audioLevels;
    std::unique_ptr<SystemVolumeMonitor> volumeMonitor;
    std::unique_ptr<SystemBrightnessMonitor> brightnessMonitor;
    std::unique_ptr<SystemStatusMonitor> statusMonitor;
    std::unique_ptr<DailyHabitsStore> dailyHabits;
    std::unique_ptr<TaskStore> tasks;
    std::unique_ptr<QuickTogglesStore> quickToggles;
    std::unique_ptr<WellnessStateStore> tileStates;
    std::unique_ptr<PomodoroCycles> pomodoros;
};

// Tells `states` of the instances of `grid` whenever its layout changes, so a tile taken off the
// grid takes its state with it. Both must live as long as the connection is wanted.
void keepStatesOfPlacedTiles(GridStore& grid, WellnessStateStore& states);
void keepStatesOfPlacedTiles(GridStore& grid, PomodoroCycles& cycles);
