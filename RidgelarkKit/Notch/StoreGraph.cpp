/*
 * Builds the program's stores from one set of platform services and hands out plain pointers to
 * them. The constructor first settles the data folder and whether files may be written, then
 * creates the stores so that each finds what it is built from already there. From then on a layout
 * change flows from the grid to the wellness states and the pomodoro cycles, which are told which
 * tiles are still placed. environment() gathers the pointers into one value for the views; it owns
 * none of the stores, so the graph must outlive whoever uses them.
 */
#include "Notch/StoreGraph.h"

#include "Notch/NotchFacilities.h"
#include "Notch/NotchViewModel.h"
#include "Platform/WindowSystem/Compositor.h"
#include "Platform/Files/UserDefaults.h"
#include "Platform/Time/WallClock.h"
#include "Services/Core/AppPaths.h"
#include "Services/Core/AppSettings.h"
#include "Services/Core/QtTranslation.h"
#include "Services/Media/AudioLevelStore.h"
#include "Services/Calendar/CalendarEventsStore.h"
#include "Services/Desktop/ClipboardStore.h"
#include "Services/Calendar/RemindersStore.h"
#include "Services/Time/CountdownStore.h"
#include "Services/Online/CryptoStore.h"
#include "Services/Online/CurrencyStore.h"
#include "Services/Notes/DailyHabitsStore.h"
#include "Services/Core/AutostartService.h"
#include "Services/Media/MediaController.h"
#include "Services/Notes/NotesStore.h"
#include "Services/Desktop/PinnedAppsStore.h"
#include "Services/Desktop/ShelfStore.h"
#include "Services/Desktop/ShortcutsStore.h"
#include "Services/Online/StocksStore.h"
#include "Services/Time/StopwatchStore.h"
#include "Services/Online/SunMoonStore.h"
#include "Services/System/SystemHistoryStore.h"
#include "Services/System/SystemBrightnessMonitor.h"
#include "Services/System/SystemStatusMonitor.h"
#include "Services/System/SystemVolumeMonitor.h"
#include "Services/Notes/TaskStore.h"
#include "Services/System/TemperatureService.h"
#include "Services/Time/TimerStore.h"
#include "Services/Core/UpdateService.h"
#include "Services/Online/WeatherStore.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Grid/GridStore.h"
#include "Widgets/Desktop/QuickTogglesWidget.h"
#include "Widgets/Kit/TickCoordinator.h"
#include "Widgets/Wellness/WellnessStateStore.h"
#include "Widgets/Time/PomodoroCycles.h"

#include <QDir>
#include <set>

// The services are copied into `platform` before anything else, and the stores are built from that
// copy. As `platform` is the first member declared, it is destroyed last, after the stores that
// hold references into it. The services dereferenced below, such as the defaults, the wall clock,
// the scheduler, the sound and the web, must not be null.
StoreGraph::StoreGraph(const PlatformServices& services) : platform(services)
{
    // A data folder named by the services wins; only when it is empty is the folder worked out
    // from the environment.
    const QString folder =
        platform.dataFolder.isEmpty() ? AppPaths::appSupportFolder(!platform.readOnly, platform.environment) : platform.dataFolder;
    // The same access value goes to each file-backed store below, so a read-only graph is
    // read-only for all of them.
    const auto access = platform.readOnly ? StoredFile::Access::readOnly : StoredFile::Access::readWrite;
    // A read-only graph must leave the disk as it is, so it does not even create the folder.
    // Otherwise the folder is made before the first store is given a path in it.
    if (!platform.readOnly)
        QDir().mkpath(folder);
    // Captures the local `folder` by reference, so it may be called only inside this constructor;
    // the stores receive the finished path.
    const auto file = [&folder](const char* name) { return QDir(folder).filePath(QLatin1String(name)); };
    UserDefaults& defaults = *platform.defaults;
    // Every file the stores write reports to the one save health the preferences report to.
    SaveHealth* health = platform.saveHealth.get();
    // Holds its own copy of the clock pointer rather than a reference to a local, because the
    // stores given this function call it after the constructor has returned.
    const auto wallNow = [clock = platform.wallClock] { return clock->now(); };
    appearance = std::make_unique<AppearanceSettings>();
    appearance->setCompositor(platform.compositor);

    // Reads the onboarding flag at once, so the defaults must be ready by now.
    viewModel = std::make_unique<NotchViewModel>(defaults);
    theme = std::make_unique<ThemeStore>(defaults, file("theme.json"), nullptr, access, health);
    // Built before the tile states and the pomodoro cycles, which are connected to its layout at
    // the end of the constructor.
    grid = std::make_unique<GridStore>(file("grid.json"), nullptr, access, health);
    ticker = std::make_unique<TickCoordinator>(*platform.wallClock);
    systemHistory = std::make_unique<SystemHistoryStore>(platform.systemCounters, *platform.scheduler);
    shelf = std::make_unique<ShelfStore>(file("shelf.json"), nullptr, access, health);
    // Its file is called launcher.json, unlike the member; renaming it would leave the saved list
    // behind.
    pinnedApps =
        std::make_unique<PinnedAppsStore>(*platform.desktopEntries, file("launcher.json"), nullptr, access, health);
    timer = std::make_unique<TimerStore>(*platform.wallClock, *platform.sound);
    // The now-playing controller asks no player, and the note and shortcut stores read no file,
    // before their first tile does.
    media = std::make_unique<MediaController>(platform.mediaPlayers, platform.artwork);
    notes = std::make_unique<NotesStore>(file("note.txt"), nullptr, access, health);
    // Takes two places in the data folder, shortcuts.json and the path `shortcuts` beside it, as
    // well as the runner for scripts.
    shortcuts = std::make_unique<ShortcutsStore>(file("shortcuts.json"), file("shortcuts"), platform.scriptRunner,
                                                 nullptr, access, health);
    clipboard = std::make_unique<ClipboardStore>(platform.clipboard);
    calendarEvents = std::make_unique<CalendarEventsStore>(defaults, platform.calendar, *platform.wallClock);
    // The microphone level: nothing opens before a visible tile asks.
    audioLevels = std::make_unique<AudioLevelStore>(defaults, platform.audioInput);
    weather = std::make_unique<WeatherStore>(defaults, *platform.web, wallNow); // reads its saved place; loads only when a tile asks
    reminders = std::make_unique<RemindersStore>(defaults, platform.calendar, *platform.wallClock);
    stocks = std::make_unique<StocksStore>(defaults, *platform.web, wallNow); // reads its saved symbols; loads only when a tile asks
    // The sources are passed as one aggregate filled by position, so the order here must follow
    // the order of the fields in Sources. The defaults and the two clocks go in as plain pointers,
    // and their owners stay in `platform`.
    temperature = std::make_unique<TemperatureService>(TemperatureService::Sources{
        platform.smc, platform.temperatureSensors, platform.machineIdentity, platform.powerSupplies,
        platform.thermalState, &defaults, platform.steadyClock.get(), platform.wallClock.get()});
    autostart = std::make_unique<AutostartService>(platform.autostart);
    appSettings = std::make_unique<AppSettings>(defaults);
    // Is given a plain pointer to the settings, so they must be built first. They are also
    // declared first in the header, and so outlive it at destruction.
    qtTranslation = std::make_unique<QtTranslation>(appSettings.get());
    countdown = std::make_unique<CountdownStore>(defaults, *platform.wallClock);
    stopwatch = std::make_unique<StopwatchStore>(*platform.wallClock);
    sunMoon = std::make_unique<SunMoonStore>(defaults, *platform.web, *platform.wallClock);
    crypto = std::make_unique<CryptoStore>(defaults, *platform.web, wallNow);
    currency = std::make_unique<CurrencyStore>(defaults, *platform.web, wallNow);
    // The updater reads its two settings; it checks nothing until asked.
    update = std::make_unique<UpdateService>(defaults, *platform.wallClock, *platform.web, platform.processImage,
                                             platform.launcher, *platform.files);
    // The volume and brightness monitors feed the heads-up display; the controller follows them.
    volumeMonitor = std::make_unique<SystemVolumeMonitor>(platform.volume);
    brightnessMonitor = std::make_unique<SystemBrightnessMonitor>(platform.backlight);
    statusMonitor = std::make_unique<SystemStatusMonitor>(
        SystemStatusMonitor::Sources{platform.microphone, platform.doNotDisturb});
    // The habit and task lists read nothing until their first tile opens them.
    dailyHabits = std::make_unique<DailyHabitsStore>(
        defaults, [clock = platform.wallClock] { return clock->local(clock->now()); });
    tasks = std::make_unique<TaskStore>(defaults);
    // Read-only, they show the stored lists but never seed them or save a day reset.
    dailyHabits->setPersisting(!platform.readOnly);
    // Set here, before any tile can open the lists, so that no reset is saved by a read-only
    // graph.
    tasks->setPersisting(!platform.readOnly);
    // The toggles reach the desktop only when their tile acts or comes on screen.
    quickToggles = std::make_unique<QuickTogglesStore>(*platform.switches, *platform.sound);
    // The wellness tiles' counts and running periods, which outlive the tiles shown.
    tileStates = std::make_unique<WellnessStateStore>(defaults, *platform.wallClock, *platform.sound,
                                                      *platform.scheduler);
    // Both ends exist by now. Connecting does not itself compare the states with the grid; that
    // happens at each layout change from here on.
    keepStatesOfPlacedTiles(*grid, *tileStates);
    // The pomodoro tiles' cycles, which run on while the panel lets go of the tiles.
    pomodoros = std::make_unique<PomodoroCycles>(*platform.wallClock, platform.sound.get());
    // The same link for the cycles: a pomodoro tile that is merely not shown stays in the layout
    // and keeps its cycle, while one taken off the grid does not.
    keepStatesOfPlacedTiles(*grid, *pomodoros);
}

// Defined here because the header only declares the store types, and unique_ptr needs the complete
// type to delete its object. The members go in the reverse of their order in the header, not of
// the order in which the constructor fills them, so moving a declaration changes which store
// outlives which.
StoreGraph::~StoreGraph() = default;

namespace {

// One body for both kinds of state; it asks only that States is a QObject with a keepOnly() that
// takes a set of ids.
template <typename States>
void keepOnlyPlaced(GridStore& grid, States& states)
{
    // With `states` as the context object, the connection ends when either side is destroyed, so
    // the captured references are not used after that.
    QObject::connect(&grid, &GridStore::layoutChanged, &states, [&grid, &states] {
        // The set is built afresh from the whole layout each time, so it does not matter what kind
        // of change was made: with tiles A and B placed and B removed, it holds only A. An empty
        // grid gives an empty set.
        std::set<QUuid> placed;
        for (const WidgetInstance& instance : grid.layout().instances)
            placed.insert(instance.id);
        states.keepOnly(placed);
    });
}

} // namespace

// The template stays private to this file; these two overloads are what the header offers, so
// other code can make the same link without seeing it.
void keepStatesOfPlacedTiles(GridStore& grid, WellnessStateStore& states)
{
    keepOnlyPlaced(grid, states);
}

void keepStatesOfPlacedTiles(GridStore& grid, PomodoroCycles& cycles)
{
    keepOnlyPlaced(grid, cycles);
}

// Each call makes a new value with new facilities, but the pointers in it lead to the same stores,
// so views given separate environments still share their state.
NotchEnvironment StoreGraph::environment() const
{
    NotchEnvironment env;
    env.viewModel = viewModel.get();
    env.defaults = platform.defaults.get();
    // This object lives inside the view model, so it is valid for exactly as long as the view
    // model is.
    env.interaction = viewModel->interaction();
    env.themeStore = theme.get();
    env.gridStore = grid.get();
    env.tickCoordinator = ticker.get();
    env.appSettings = appSettings.get();
    env.autostartService = autostart.get();
    env.clock = platform.wallClock.get();
    env.steadyClock = platform.steadyClock.get();
    env.random = platform.random.get();
    env.clipboard = platform.clipboard.get();
    env.soundPlayer = platform.sound.get();
    env.scheduler = platform.scheduler.get();
    env.pointer = platform.pointer.get();
    env.screens = platform.screens.get();
    env.keyboard = platform.keyboard.get();
    env.appearance = appearance.get();
    env.updateService = update.get();
    env.saveHealth = platform.saveHealth.get();
    // The facilities are held as shared and const, so copies of the environment can point to one
    // set that none of them alters. Designated initializers must keep the order in which the
    // fields are declared, so a new entry goes where its field stands. A few entries come straight
    // from `platform` and not from a store, and the system data folders are read from the
    // environment at the time of this call.
    env.setFacilities(std::make_shared<const NotchFacilities>(NotchFacilities{
        .time = {.timer = timer.get(), .stopwatch = stopwatch.get(), .countdown = countdown.get(),
                  .pomodoros = pomodoros.get()},
        .calendar = {.calendarEvents = calendarEvents.get(), .reminders = reminders.get()},
        .system = {.statusMonitor = statusMonitor.get(),
                   .temperature = temperature.get(),
                   .powerSupplies = platform.powerSupplies.get(),
                   .systemHistory = systemHistory.get(),
                   .systemCounters = platform.systemCounters.get()},
        .desktop = {.shelf = shelf.get(),
                    .shortcuts = shortcuts.get(),
                    .clipboard = clipboard.get(),
                    .pinnedApps = pinnedApps.get(),
                    .quickToggles = quickToggles.get(),
                    .fileActions = platform.fileActions.get(),
                    .windowMover = platform.windowMover.get(),
                    .systemDataFolders = platform.environment.systemDataFolders()},
        .media = {.media = media.get(), .audioLevels = audioLevels.get(), .cameras = platform.cameras.get()},
        .online = {.weather = weather.get(),
                   .sunMoon = sunMoon.get(),
                   .stocks = stocks.get(),
                   .crypto = crypto.get(),
                   .currency = currency.get(),
                   .web = platform.web.get()},
        .notes = {.notes = notes.get(), .dailyHabits = dailyHabits.get(), .tasks = tasks.get()},
        .wellness = {.tileStates = tileStates.get()},
    }));
    return env;
}
