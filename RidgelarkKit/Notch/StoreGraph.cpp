#include "Notch/StoreGraph.h"

#include "Notch/NotchViewModel.h"
#include "Services/AppPaths.h"
#include "Platform/UserDefaults.h"
#include "Services/AppSettings.h"
#include "Services/DailyHabitsStore.h"
#include "Services/TaskStore.h"
#include "Services/LoginItemService.h"
#include "Services/ShelfStore.h"
#include "Services/SystemHistoryStore.h"
#include "Services/SystemStatusMonitor.h"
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
    loginItem = std::make_unique<LoginItemService>(platform.loginItems);
    appSettings = std::make_unique<AppSettings>();
    // crypto, sun and moon, countdown, stopwatch, currency, the updater and the volume and
    // brightness monitors join here
    statusMonitor = std::make_unique<SystemStatusMonitor>(
        SystemStatusMonitor::Sources{platform.microphone, platform.doNotDisturb, platform.scheduler.get()});
    // The habit and task lists read nothing until their first tile opens them.
    dailyHabits = std::make_unique<DailyHabitsStore>(UserDefaults::standard());
    tasks = std::make_unique<TaskStore>(UserDefaults::standard());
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
    env.systemHistory = systemHistory.get();
    env.systemCounters = platform.systemCounters.get();
    env.dailyHabits = dailyHabits.get();
    env.tasks = tasks.get();
    return env;
}
