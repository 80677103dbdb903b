#pragma once
// The shared stores a widget view may read, handed to every view a WidgetDefinition builds.
// The pointers are not owned; the notch controller (or the render harness) owns the stores and
// keeps them alive for the life of the process. A pointer is null where its owner has none.

class TileInteraction;
class UserDefaults;
class ThemeStore;
class GridStore;
class TickCoordinator;
class AppSettings;
class LoginItemService;
class ShelfStore;
class SystemStatusMonitor;
class CameraSystem;
class TimerStore;
class StopwatchStore;
class CountdownStore;
class WallClock;
class SoundPlayer;
class Scheduler;
class TemperatureService;
class PowerSupplySource;
class WeatherStore;
class SunMoonStore;
class SystemHistoryStore;
class SystemCounters;
class DailyHabitsStore;
class TaskStore;
class StocksStore;
class CryptoStore;
class CurrencyStore;
class MediaController;
class NotesStore;
class ShortcutsStore;
class ClipboardStore;
class AudioLevelStore;
class PinnedAppsStore;
class QuickTogglesStore;
class FileActions;
class WindowMover;
class CalendarEventsStore;
class RemindersStore;
class TileStateStore;

struct AppEnvironment {
    // The preferences store, for tiles that keep a preference of their own.
    UserDefaults* defaults = nullptr;
    TileInteraction* interaction = nullptr;
    ThemeStore* themeStore = nullptr;
    GridStore* gridStore = nullptr;
    TickCoordinator* tickCoordinator = nullptr;
    AppSettings* appSettings = nullptr;
    LoginItemService* loginItemService = nullptr;
    ShelfStore* shelfStore = nullptr;
    SystemStatusMonitor* statusMonitor = nullptr;
    // The machine's cameras; each mirror tile opens its own capture from them.
    CameraSystem* cameras = nullptr;
    TimerStore* timerStore = nullptr;
    StopwatchStore* stopwatchStore = nullptr;
    CountdownStore* countdownStore = nullptr;
    // The wall clock and the event sounds, for tiles that keep time or ring on their own.
    WallClock* clock = nullptr;
    SoundPlayer* soundPlayer = nullptr;
    // Delayed and repeating work (the tiles' own pauses and ticks).
    Scheduler* scheduler = nullptr;
    TemperatureService* temperature = nullptr;
    // The battery readers' source: the battery tiles read it on their ticks.
    PowerSupplySource* powerSupplies = nullptr;
    WeatherStore* weatherStore = nullptr;
    SunMoonStore* sunMoonStore = nullptr;
    SystemHistoryStore* systemHistory = nullptr;
    // The machine's counters, which the CPU, network, disk and system information tiles read
    // through readers of their own.
    SystemCounters* systemCounters = nullptr;
    // The habit list and the task list; each opens when its first tile is built.
    DailyHabitsStore* dailyHabits = nullptr;
    TaskStore* tasks = nullptr;
    // The market lists: quotes, coin prices and exchange rates; each loads only for a shown tile.
    StocksStore* stocksStore = nullptr;
    CryptoStore* cryptoStore = nullptr;
    CurrencyStore* currencyStore = nullptr;
    // Now playing, the quick note, the pinned shortcuts and the clipboard history.
    MediaController* media = nullptr;
    NotesStore* notes = nullptr;
    ShortcutsStore* shortcuts = nullptr;
    ClipboardStore* clipboard = nullptr;
    // The microphone level; the first shown audio tile starts it.
    AudioLevelStore* audioLevels = nullptr;
    // The pinned applications and the system toggles' state.
    PinnedAppsStore* pinnedApps = nullptr;
    QuickTogglesStore* quickToggles = nullptr;
    // What the desktop does with a parked file, and other programs' windows for the snapper.
    FileActions* fileActions = nullptr;
    WindowMover* windowMover = nullptr;
    // Today's events and the open to-dos of the desktop's calendar store.
    CalendarEventsStore* calendarEvents = nullptr;
    RemindersStore* reminders = nullptr;
    // The hydration, eye-care and breathing tiles' state per instance, kept across collapses.
    TileStateStore* tileStates = nullptr;
    // Later stores join here, one non-owning pointer each, defaulting to nullptr.
};
