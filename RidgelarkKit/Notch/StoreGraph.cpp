#include "Notch/StoreGraph.h"

#include "Notch/NotchViewModel.h"
#include "Services/AppPaths.h"
#include "Platform/UserDefaults.h"
#include "Services/AppSettings.h"
#include "Services/CountdownStore.h"
#include "Services/LoginItemService.h"
#include "Services/ShelfStore.h"
#include "Services/StopwatchStore.h"
#include "Services/SystemHistoryStore.h"
#include "Services/SystemStatusMonitor.h"
#include "Services/TimerStore.h"
#include "Services/TemperatureService.h"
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
    // media and notes join here
    timer = std::make_unique<TimerStore>(*platform.wallClock, *platform.sound);
    // shortcuts, clipboard, calendar, audio, weather, reminders, stocks and temperature join here
    // media, notes, timer, shortcuts, clipboard, calendar, audio, weather, reminders and stocks
    // join here
    temperature = std::make_unique<TemperatureService>(TemperatureService::Sources{
        platform.smc, platform.temperatureSensors, platform.machineIdentity, platform.powerSupplies,
        platform.thermalState, nullptr, nullptr});
    loginItem = std::make_unique<LoginItemService>(platform.loginItems);
    appSettings = std::make_unique<AppSettings>();
    // crypto and sun and moon join here
    countdown = std::make_unique<CountdownStore>(UserDefaults::standard(), *platform.wallClock);
    stopwatch = std::make_unique<StopwatchStore>(*platform.wallClock);
    // currency, the updater and the volume and brightness monitors join here
    statusMonitor = std::make_unique<SystemStatusMonitor>(
        SystemStatusMonitor::Sources{platform.microphone, platform.doNotDisturb});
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
    env.timerStore = timer.get();
    env.stopwatchStore = stopwatch.get();
    env.countdownStore = countdown.get();
    env.clock = platform.wallClock.get();
    env.soundPlayer = platform.sound.get();
    env.temperature = temperature.get();
    env.powerSupplies = platform.powerSupplies.get();
    env.systemHistory = systemHistory.get();
    env.systemCounters = platform.systemCounters.get();
    return env;
}
