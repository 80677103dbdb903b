/*
 * Shows that the state of a wellness tile belongs to a store and not to the view, which comes and
 * goes. Each test places a tile in the grid, builds views for that instance, destroys them and
 * builds new ones to see what was kept. The wall clock moves the day and the eye-care periods, the
 * scheduler the breathing phases. Building a second store over the same defaults plays a restart
 * of the program.
 */
#include "Notch/StoreGraph.h"
#include "Platform/Sound/SoundPlayer.h"
#include "Platform/Files/UserDefaults.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Wellness/BreathingWidget.h"
#include "Widgets/Wellness/EyeCareWidget.h"
#include "Widgets/Grid/GridStore.h"
#include "Widgets/Wellness/HydrationWidget.h"
#include "Widgets/Wellness/WellnessStateStore.h"
#include "Widgets/Wellness/WellnessContext.h"
#include "support/FakeSoundPlayer.h"
#include "support/Fakes.h"
#include "support/ManualWallClock.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The panel's stores as the controller builds them, and tiles built and destroyed again as the
// panel opens and collapses.
struct TileStates : ::testing::Test {
    ScopedDefaults defaults;
    QTemporaryDir themeFolder;
    ThemeStore theme{defaults, themeFolder.filePath(QStringLiteral("theme.json"))};
    ManualWallClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC)};
    ManualScheduler scheduler;
    FakeSoundPlayer sound;
    QTemporaryDir dir;
    GridStore grid{dir.filePath("grid.json")};
    // Has to stay below the defaults, clock, scheduler, sound and grid: members are initialised in
    // the order of declaration, and makeStore() uses all five. In the same way the store is
    // destroyed before them.
    std::unique_ptr<WellnessStateStore> store = makeStore();

    // Told of the grid's instances as the store graph tells it.
    std::unique_ptr<WellnessStateStore> makeStore()
    {
        auto made = std::make_unique<WellnessStateStore>(defaults.defaults(), clock, sound, scheduler);
        keepStatesOfPlacedTiles(grid, *made);
        return made;
    }

    WellnessContext wellnessStores;
    TileContext env()
    {
        TileContext e;
        e.themeStore = &theme;
        e.clock = &clock;
        e.soundPlayer = &sound;
        e.scheduler = &scheduler;
        e.gridStore = &grid;
        // Set anew on every call, so a tile built after a restart gets the current store. The
        // context is a member because the returned environment keeps only its address.
        wellnessStores.tileStates = store.get();
        e.wellness = &wellnessStores;
        return e;
    }

    WidgetInstance placed(const QString& kind)
    {
        grid.add(kind, 0);
        // Takes the last instance in the layout as the one just added and returns a copy, which
        // stays usable after the tile is removed from the grid.
        return grid.layout().instances.back();
    }
};

} // namespace

TEST_F(TileStates, GlassesOfTheDayOutliveTheTileAndARestart)
{
    const WidgetInstance tile = placed("hydration"), other = placed("hydration");
    {
        HydrationView view(env(), WidgetSize::large, tile);
        view.counter().addGlass();
        view.counter().addGlass();
        view.counter().addGlass();
        view.counter().removeGlass();
    }
    // Three added and one removed leave 2. The new view has another size than the first, so the
    // count hangs on the instance and not on the layout.
    EXPECT_EQ(HydrationView(env(), WidgetSize::small, tile).counter().glasses(), 2) << "collapsed and opened again";
    EXPECT_EQ(HydrationView(env(), WidgetSize::small, other).counter().glasses(), 0) << "each tile counts for itself";

    // The new store is complete before the assignment destroys the old one. No view is alive at
    // this point, so none is left with the old store.
    store = makeStore(); // the program starts again the same day
    EXPECT_EQ(HydrationView(env(), WidgetSize::small, tile).counter().glasses(), 2);

    // From 09:00 on the 14th to 09:00 on the 15th. The saved count is still that of the 14th and
    // no longer applies.
    clock.advance(24 * 3600.0); // and the next day
    store = makeStore();
    EXPECT_EQ(HydrationView(env(), WidgetSize::small, tile).counter().glasses(), 0);

    // A removed tile takes its count with it.
    grid.remove(tile.id);
    EXPECT_FALSE(defaults.defaults().contains(WellnessStateStore::hydrationKey(tile.id)));
}

TEST_F(TileStates, SavedCountsThatAreNotTodaysCountAsNone)
{
    const WidgetInstance tile = placed("hydration");
    const QString key = WellnessStateStore::hydrationKey(tile.id);
    struct Case {
        QVariantMap saved;
        qint64 glasses;
    };
    // The fixture's clock stands at 2026-12-14, so only the first three entries are of today: 5 is
    // taken as it is, 40 is cut to 8 and -3 raised to 0. An earlier day, a day that is no date and
    // a missing day all give 0.
    const std::vector<Case> cases{
        {{{"day", "2026-12-14"}, {"glasses", 5.0}}, 5},
        {{{"day", "2026-12-14"}, {"glasses", 40.0}}, 8}, // never above the goal
        {{{"day", "2026-12-14"}, {"glasses", -3.0}}, 0},
        {{{"day", "2026-12-13"}, {"glasses", 5.0}}, 0},
        {{{"day", "yesterday"}, {"glasses", 5.0}}, 0},
        {{{"glasses", 5.0}}, 0},
    };
    for (const Case& c : cases) {
        defaults.defaults().setDictionary(key, c.saved);
        // Built after the entry is written, so that the count comes from the saved values and not
        // from a store already running.
        store = makeStore();
        EXPECT_EQ(HydrationView(env(), WidgetSize::small, tile).counter().glasses(), c.glasses) << c.saved.value("glasses").toDouble();
    }
}

TEST_F(TileStates, EyeCarePeriodRunsAndRingsWhileThePanelIsClosed)
{
    const WidgetInstance tile = placed("eye_care");
    {
        EyeCareView view(env(), WidgetSize::wide, tile);
        view.schedule().toggleTracking();
        clock.advance(300);
    }
    // No tile is shown from here on: the store's alarm ends the work period and opens the break.
    clock.advance(899);
    EXPECT_TRUE(sound.played.isEmpty());
    clock.advance(1);
    EXPECT_EQ(sound.played, QStringList{QString::fromLatin1(SoundPlayer::kAlert)});
    // The 20 s break ends, and the 1200 s after it are exactly one more work period, so the second
    // break has just begun.
    clock.advance(20);
    clock.advance(1200);
    EXPECT_EQ(sound.played.size(), 2) << "the next period ran on";

    EyeCareView view(env(), WidgetSize::wide, tile);
    EXPECT_TRUE(view.schedule().isBreaking());
    // Only the first break has run to its end; the second is still open and not yet counted.
    EXPECT_EQ(view.schedule().completedBreaks(), 1);
    view.schedule().toggleTracking(); // stopped: nothing rings any more
    // Long enough for further breaks if the routine were still on. That no alarm stays armed shows
    // the stop reached the store's timer as well.
    clock.advance(3 * 1200.0);
    EXPECT_EQ(sound.played.size(), 2);
    EXPECT_EQ(clock.armedAlarms(), 0);
}

TEST_F(TileStates, BreathingExerciseGoesOnAcrossACollapse)
{
    const WidgetInstance tile = placed("breathing");
    {
        BreathingView view(env(), WidgetSize::large, tile);
        view.machine().toggleBreathing();
    }
    // No view exists while this time passes, so the change to the exhale must come from the
    // machine kept in the store.
    scheduler.advance(4); // calm: breathe in 4 s, then out
    BreathingView view(env(), WidgetSize::large, tile);
    EXPECT_TRUE(view.machine().isActive());
    EXPECT_EQ(view.machine().phase(), BreathPhase::exhale);

    // A gallery preview has an exercise of its own.
    EXPECT_FALSE(BreathingView(env(), WidgetSize::large, std::nullopt).machine().isActive());
    grid.remove(tile.id);
    // Looks with the copy of the removed instance: its id no longer leads to the running exercise,
    // and the view starts idle.
    EXPECT_FALSE(BreathingView(env(), WidgetSize::large, tile).machine().isActive()) << "removed with its tile";
}
