#pragma once
// The shared stores a widget view may read, handed to every view a WidgetDefinition builds.
// The pointers are not owned; the notch controller (or the render harness) owns the stores and
// keeps them alive for the life of the process. A pointer is null where its owner has none.

class TileInteraction;
class ThemeStore;
class GridStore;
class TickCoordinator;
class AppSettings;
class LoginItemService;
class ShelfStore;
class SystemStatusMonitor;
class WeatherStore;
class SunMoonStore;
class SystemHistoryStore;
class SystemCounters;

struct AppEnvironment {
    TileInteraction* interaction = nullptr;
    ThemeStore* themeStore = nullptr;
    GridStore* gridStore = nullptr;
    TickCoordinator* tickCoordinator = nullptr;
    AppSettings* appSettings = nullptr;
    LoginItemService* loginItemService = nullptr;
    ShelfStore* shelfStore = nullptr;
    SystemStatusMonitor* statusMonitor = nullptr;
    WeatherStore* weatherStore = nullptr;
    SunMoonStore* sunMoonStore = nullptr;
    SystemHistoryStore* systemHistory = nullptr;
    // The machine's counters, which the CPU, network, disk and system information tiles read
    // through readers of their own.
    SystemCounters* systemCounters = nullptr;
    // Later stores join here, one non-owning pointer each, defaulting to nullptr.
};
