#include "Notch/StoreGraph.h"

#include "Notch/NotchViewModel.h"
#include "Services/AppPaths.h"
#include "Services/AppSettings.h"
#include "Services/LoginItemService.h"
#include "Services/ShelfStore.h"
#include "Services/SunMoonStore.h"
#include "Services/SystemHistoryStore.h"
#include "Services/SystemStatusMonitor.h"
#include "Services/WeatherStore.h"
#include "Theme/ThemeStore.h"
#include "Widgets/GridStore.h"
#include "Widgets/TickCoordinator.h"

StoreGraph::StoreGraph(const PlatformServices& services) : platform(services)
{
    viewModel = std::make_unique<NotchViewModel>();
    theme = std::make_unique<ThemeStore>();
    grid = std::make_unique<GridStore>();
    ticker = std::make_unique<TickCoordinator>();
    systemHistory = std::make_unique<SystemHistoryStore>(platform.systemCounters, platform.scheduler.get());
    shelf = std::make_unique<ShelfStore>(AppPaths::appSupportFile(QStringLiteral("shelf.json")));
    // media, notes, timer, shortcuts, clipboard, calendar, audio, weather, reminders, stocks and
    // temperature join here
    weather = std::make_unique<WeatherStore>(); // reads its saved place; loads only when a tile asks
    loginItem = std::make_unique<LoginItemService>(platform.loginItems);
    appSettings = std::make_unique<AppSettings>();
    // crypto, sun and moon, countdown, stopwatch, currency, the updater and the volume and
    // brightness monitors join here
    sunMoon = std::make_unique<SunMoonStore>();
    statusMonitor = std::make_unique<SystemStatusMonitor>(
        SystemStatusMonitor::Sources{platform.microphone, platform.doNotDisturb, platform.scheduler.get()});
}

StoreGraph::~StoreGraph() = default;

NotchEnvironment StoreGraph::environment() const
{
    NotchEnvironment env;
    env.viewModel = viewModel.get();
    env.interaction = viewModel->interaction();
    env.themeStore = theme.get();
    env.gridStore = grid.get();
    env.tickCoordinator = ticker.get();
    env.appSettings = appSettings.get();
    env.loginItemService = loginItem.get();
    env.shelfStore = shelf.get();
    env.statusMonitor = statusMonitor.get();
    env.weatherStore = weather.get();
    env.sunMoonStore = sunMoon.get();
    env.systemHistory = systemHistory.get();
    env.systemCounters = platform.systemCounters.get();
    return env;
}
