/*
 * Compares seven kinds with their entries in the widget registry, then builds six of them through
 * that registry and measures their tap areas. Each tile is created, given the size its content has
 * in the grid and drawn once before its areas are read. The stores, scheduler and random source
 * reach the tiles through one shared TileContext, so these must outlive every view.
 */
#include "Platform/Files/UserDefaults.h"
#include "Services/Notes/DailyHabitsStore.h"
#include "Widgets/Wellness/BreathingWidget.h"
#include "Widgets/Notes/DailyHabitsWidget.h"
#include "Widgets/Tools/DiceRollerWidget.h"
#include "Widgets/Wellness/EyeCareWidget.h"
#include "Widgets/Grid/GridMetrics.h"
#include "Widgets/Wellness/HydrationWidget.h"
#include "Widgets/Notes/NotesContext.h"
#include "Widgets/Tools/PasswordGeneratorWidget.h"
#include "Widgets/Grid/WidgetRegistry.h"
#include "support/Fakes.h"
#include "support/ToolFakes.h"

#include <QImage>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

TEST(WellnessKinds, RegisteredAtTheirGalleryPlacesWithTheirSizes)
{
    using S = WidgetSize;
    struct Case {
        const char* kind;
        // The position is absolute, so a kind inserted further ahead in the gallery shifts the
        // numbers here.
        int position; // from 0
        // Compared as a vector, so the order of the sizes counts as well as which ones are there.
        std::vector<WidgetSize> sizes;
        WidgetSize defaultSize;
        const char* name;
    };
    const Case cases[] = {
        {"daily_habits", 29, {S::small, S::wide, S::large, S::wideTall}, S::wide, "Habits"},
        {"password_generator", 31, {S::small, S::wide, S::large, S::wideTall}, S::wide, "Passwords"},
        {"task_checklist", 36, {S::small, S::wide, S::large}, S::wide, "Aufgaben"},
        {"breathing", 37, {S::small, S::wide, S::large}, S::large, "Breathing"},
        {"eye_care", 38, {S::small, S::wide, S::large}, S::wide, "Eye Care"},
        {"hydration", 39, {S::small, S::wide, S::large, S::tall}, S::large, "Hydration"},
        {"dice", 42, {S::small, S::wide, S::large}, S::large, "Dice Roller"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(WidgetRegistry::galleryPosition(QString::fromLatin1(c.kind)), c.position);
        const WidgetDefinition* d = WidgetRegistry::definition(QString::fromLatin1(c.kind));
        // The lines below dereference the definition. An unregistered kind ends the whole test
        // here, and the kinds after it go unchecked.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->metadata.allowedSizes, c.sizes);
        EXPECT_EQ(d->metadata.defaultSize, c.defaultSize);
        EXPECT_EQ(d->metadata.displayName, QString::fromUtf8(c.name));
        EXPECT_FALSE(d->metadata.hasSettings);
        // An empty function: a kind without settings must not offer a view for them either.
        EXPECT_FALSE(d->makeSettingsView);
    }
}

// At the size a tile's content really gets in the grid (its frame less 2 points of grid inset and
// 8 of padding on each side), every control of the crowded kinds is within reach: at least three
// quarters of each tap area lies inside the tile along each axis, with the longest lists and the
// most dice.
TEST(WellnessKinds, ControlsLieInsideTheTileAtEverySize)
{
    UserDefaults defaults{QString()};
    // The fixed clock keeps the habits' day the same on every run.
    DailyHabitsStore habits{defaults, [] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0)); }};
    habits.open();
    for (int i = 0; i < 5; ++i)
        habits.add(QStringLiteral("Habit %1").arg(i));
    ManualScheduler scheduler;
    NotesContext notesStores;
    FixedRandom random;
    TileContext env;
    env.scheduler = &scheduler;
    env.random = &random;
    // The context holds only the addresses of the store and of notesStores, both of which live to
    // the end of the test.
    notesStores.dailyHabits = &habits;
    env.notes = &notesStores;

    // The views are asked one type at a time for their taps. A kind added to the loop below needs
    // its branch here too, or the null result stops the test. The pointer leads into the view and
    // is good only as long as that view lives.
    const auto tapsOf = [](QWidget* view) -> const TileTaps* {
        if (auto* v = qobject_cast<DailyHabitsView*>(view))
            return &v->taps();
        if (auto* v = qobject_cast<PasswordGeneratorView*>(view))
            return &v->taps();
        if (auto* v = qobject_cast<EyeCareView*>(view))
            return &v->taps();
        if (auto* v = qobject_cast<BreathingView*>(view))
            return &v->taps();
        if (auto* v = qobject_cast<HydrationView*>(view))
            return &v->taps();
        if (auto* v = qobject_cast<DiceRollerView*>(view)) {
            // A lookup with a side effect: it sets four dice. It therefore has to run before the
            // render, so that the areas measured are those of the fullest tile.
            v->roller().setDiceCount(4);
            return &v->taps();
        }
        return nullptr;
    };
    for (const char* kind : {"daily_habits", "password_generator", "eye_care", "breathing", "hydration", "dice"}) {
        const WidgetDefinition* d = WidgetRegistry::definition(QString::fromLatin1(kind));
        ASSERT_NE(d, nullptr);
        for (WidgetSize size : d->metadata.allowedSizes) {
            SCOPED_TRACE(std::string(kind) + " " + toString(size).toStdString());
            WidgetInstance instance;
            instance.kind = QString::fromLatin1(kind);
            instance.size = size;
            // The view gets no parent, so the pointer owns it and frees it at the end of each
            // pass.
            std::unique_ptr<QWidget> view(d->makeView(env, size, instance, nullptr));
            const TileTaps* taps = tapsOf(view.get());
            ASSERT_NE(taps, nullptr);
            // Inset and padding make 2 + 8 = 10 points on each side, hence 20 off the width and 20
            // off the height.
            view->resize((GridMetrics::tileSize(size) - QSizeF(20, 20)).toSize());
            QImage image(view->size(), QImage::Format_ARGB32);
            // Drawing comes before the loop over the areas, as they depend on the size set above.
            view->render(&image);
            const QRectF tile(QPointF(0, 0), QSizeF(view->size()));
            for (int i = 0; i < taps->count(); ++i) {
                const QRectF area = taps->rect(i);
                // Along each axis, three quarters of the area (or of the tile, for an area that
                // covers the whole tile that way) lie inside.
                const QRectF inside = area.intersected(tile);
                // An area 40 wide that starts at x = -10 has 30 inside, just the three quarters
                // needed; at -11 it fails. One 200 wide on a tile 140 wide is measured against the
                // 140 and needs 105. As the axes are judged apart, an area at a corner may pass
                // with 0.75 × 0.75, about 56 %, of its surface inside.
                EXPECT_TRUE(inside.width() >= 0.75 * std::min(area.width(), tile.width()) &&
                            inside.height() >= 0.75 * std::min(area.height(), tile.height()))
                    << "tap area " << i << " at " << area.x() << "," << area.y() << " " << area.width() << "x"
                    << area.height();
            }
        }
    }
}
