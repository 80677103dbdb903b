/*
 * Builds a StoreGraph on fake platform services and checks which stores tiles reach and where the
 * stores put their files. The first test assigns the graph's environment to a copy, reads that
 * copy as a TileContext and compares the pointers behind the facility accessors with those the
 * graph owns. The second compares the paths the stores report with a folder worked out from the
 * fake's environment variables. In both the platform must exist, and be set up, before the graph
 * is built from its services.
 */
#include "Notch/NotchEnvironment.h"
#include "Notch/NotchFacilities.h"
#include "Notch/StoreGraph.h"
#include "Services/Desktop/PinnedAppsStore.h"
#include "Services/Desktop/ShelfStore.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Grid/GridStore.h"
#include "support/FakePlatform.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Every store of a facility reaches the tiles through the environment the graph hands out, and
// keeps reaching them through a copy once that environment is gone (the copies share the
// facility contexts; a dangling one fails under the address sanitizer).
TEST(NotchEnvironment, TilesReachEveryFacilityStoreThroughACopyOfTheGraphsEnvironment)
{
    // Declared before the platform and the graph: locals are destroyed in reverse order, so the
    // folder is removed only after the graph is gone.
    QTemporaryDir data;
    FakePlatform platform;
    platform.dataFolder = data.path();
    const StoreGraph graph(platform.services());
    // Built empty and then assigned, so the pointers have to survive an assignment, not just a
    // construction.
    NotchEnvironment kept;
    kept = graph.environment();
    const TileContext& tile = kept;

    // Both columns are plain addresses, so stores of unrelated types fit in one table.
    const struct {
        const char* store;
        const void* reached;
        const void* owned;
    } rows[] = {
        {"timer", timeOf(tile).timer, graph.timer.get()},
        {"stopwatch", timeOf(tile).stopwatch, graph.stopwatch.get()},
        {"countdown", timeOf(tile).countdown, graph.countdown.get()},
        {"calendarEvents", calendarOf(tile).calendarEvents, graph.calendarEvents.get()},
        {"reminders", calendarOf(tile).reminders, graph.reminders.get()},
        {"statusMonitor", systemOf(tile).statusMonitor, graph.statusMonitor.get()},
        {"temperature", systemOf(tile).temperature, graph.temperature.get()},
        {"powerSupplies", systemOf(tile).powerSupplies, graph.platform.powerSupplies.get()},
        {"systemHistory", systemOf(tile).systemHistory, graph.systemHistory.get()},
        {"systemCounters", systemOf(tile).systemCounters, graph.platform.systemCounters.get()},
        {"shelf", desktopOf(tile).shelf, graph.shelf.get()},
        {"shortcuts", desktopOf(tile).shortcuts, graph.shortcuts.get()},
        {"clipboard", desktopOf(tile).clipboard, graph.clipboard.get()},
        {"pinnedApps", desktopOf(tile).pinnedApps, graph.pinnedApps.get()},
        {"quickToggles", desktopOf(tile).quickToggles, graph.quickToggles.get()},
        {"fileActions", desktopOf(tile).fileActions, graph.platform.fileActions.get()},
        {"windowMover", desktopOf(tile).windowMover, graph.platform.windowMover.get()},
        {"media", mediaOf(tile).media, graph.media.get()},
        {"audioLevels", mediaOf(tile).audioLevels, graph.audioLevels.get()},
        {"cameras", mediaOf(tile).cameras, graph.platform.cameras.get()},
        {"weather", onlineOf(tile).weather, graph.weather.get()},
        {"sunMoon", onlineOf(tile).sunMoon, graph.sunMoon.get()},
        {"stocks", onlineOf(tile).stocks, graph.stocks.get()},
        {"crypto", onlineOf(tile).crypto, graph.crypto.get()},
        {"currency", onlineOf(tile).currency, graph.currency.get()},
        {"notes", notesOf(tile).notes, graph.notes.get()},
        {"dailyHabits", notesOf(tile).dailyHabits, graph.dailyHabits.get()},
        {"tasks", notesOf(tile).tasks, graph.tasks.get()},
        {"tileStates", wellnessOf(tile).tileStates, graph.tileStates.get()},
    };
    for (const auto& row : rows) {
        // Without this check a store that was never made would pass, as null equals null.
        EXPECT_NE(row.owned, nullptr) << row.store;
        EXPECT_EQ(row.reached, row.owned) << row.store;
    }
}

// Without a data folder of its own the graph keeps its files in "Ridgelark" in the data folder of
// the environment it was handed, never in the process's.
TEST(NotchEnvironment, StoresKeepTheirFilesInTheDataFolderOfTheHandedEnvironment)
{
    FakePlatform platform;
    // The platform's dataFolder is left alone here, so the folder has to come from the
    // environment.
    const StoreGraph graph(platform.services());
    const QString folder = platform.environment.value(QStringLiteral("XDG_DATA_HOME")) + QStringLiteral("/Ridgelark");
    // The test has saved nothing so far: building the graph is enough to create the folder.
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The file name need not follow the store's name: the pinned apps are kept in launcher.json.
    const struct {
        QString file;
        const char* name;
    } rows[] = {
        {graph.grid->fileURL(), "grid.json"},
        {graph.theme->fileURL(), "theme.json"},
        {graph.shelf->filePath(), "shelf.json"},
        {graph.pinnedApps->filePath(), "launcher.json"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.file, folder + QLatin1Char('/') + QLatin1String(row.name));
}
