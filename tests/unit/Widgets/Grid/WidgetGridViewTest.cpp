#include "Widgets/Kit/TileInteraction.h"
#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Services/Core/AppSettings.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/Glass.h"
#include "Theme/Spring.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Grid/GridStore.h"
#include "Widgets/Grid/WidgetGridView.h"
#include "Widgets/Grid/WidgetMetadata.h"
#include "Widgets/Grid/WidgetRegistry.h"
#include "Widgets/Grid/WidgetTileView.h"
#include "Widgets/Kit/TileSettingsView.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/System/SystemContext.h"
#include "Widgets/Time/PomodoroWidget.h"
#include "Widgets/Time/TimeTileParts.h"
#include "support/FakeSoundPlayer.h"
#include "support/ManualWallClock.h"
#include "support/SensorFakes.h"
#include "support/SettingsWidgetFakes.h"
#include "support/TestEnvironment.h"
#include "support/FakeFocusWindows.h"
#include "support/Fakes.h"
#include "support/PaintRecorder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QImage>
#include <QCoreApplication>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QDragLeaveEvent>
#include <QEnterEvent>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {
WidgetInstance placed(WidgetSize size, int col, int row, int page = 0)
{
    return WidgetInstance{QUuid::createUuid(), "clock", size, 0, page, col, row, std::nullopt};
}
} // namespace

TEST(WidgetGridGeometry, SizesAndPlaces)
{
    EXPECT_EQ(WidgetGridView::gridHeight(3), 246);
    EXPECT_EQ(WidgetGridView::gridHeight(8), 676);
    EXPECT_EQ(WidgetGridView::tileRect(placed(WidgetSize::small, 2, 1), 2, false), QRectF(174, 88, 70, 70));
    EXPECT_EQ(WidgetGridView::tileRect(placed(WidgetSize::huge, 0, 0), 2, false).size(), QSizeF(242, 242));
    // A turned one-row tile grows downward by 110; a taller one keeps its height.
    EXPECT_EQ(WidgetGridView::tileRect(placed(WidgetSize::wide, 0, 0), 2, true).height(), 180);
    EXPECT_EQ(WidgetGridView::tileRect(placed(WidgetSize::large, 0, 0), 2, true).height(), 156);
}

// A turned one-row tile stays inside the grid: near the bottom it grows upward instead of being
// cut off by the grid's lower edge.
TEST(WidgetGridGeometry, TurnedTileStaysInsideTheGrid)
{
    struct Case { WidgetSize size; int row, rows; double top; };
    const Case cases[] = {
        {WidgetSize::wide, 0, 3, 2},            // room below: grows downward
        {WidgetSize::small, 1, 3, 244 - 180},  // the row below is shorter than the growth
        {WidgetSize::banner, 2, 3, 244 - 180},  // last row of three
        {WidgetSize::wide, 7, 8, 674 - 180},    // last row of a full page
        {WidgetSize::large, 1, 3, 88},          // two rows: keeps its place
    };
    for (const Case& c : cases) {
        const QRectF r = WidgetGridView::tileRect(placed(c.size, 0, c.row), 2, true, c.rows);
        EXPECT_DOUBLE_EQ(r.top(), c.top) << int(c.size) << " row " << c.row;
        EXPECT_LE(r.bottom(), WidgetGridView::gridHeight(c.rows) - 2) << int(c.size) << " row " << c.row;
    }
}

TEST(WidgetGridGeometry, CellForPointIsClampedForTheDraggedSize)
{
    struct Case { QPointF p; std::optional<WidgetSize> size; GridCell cell; };
    const Case cases[] = {
        {{5 * 86 + 10, 7 * 86 + 10}, WidgetSize::large, {4, 6}},
        {{-40, -3}, std::nullopt, {0, 0}},
        {{600, 900}, std::nullopt, {5, 7}},
        {{3 * 86 - 1, 86}, WidgetSize::huge, {2, 1}},
        {{5 * 86, 0}, WidgetSize::banner, {3, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WidgetGridView::cellFor(c.p, c.size), c.cell) << c.p.x() << "," << c.p.y();
}

TEST(WidgetGridGeometry, DragExitKeepsTheTargetWithinFourPoints)
{
    EXPECT_FALSE(WidgetGridView::exitClearsTarget({-3, 10}, 3));
    EXPECT_TRUE(WidgetGridView::exitClearsTarget({-5, 10}, 3));
    EXPECT_FALSE(WidgetGridView::exitClearsTarget({520, 10}, 3));
    EXPECT_TRUE(WidgetGridView::exitClearsTarget({521, 10}, 3));
    EXPECT_FALSE(WidgetGridView::exitClearsTarget({10, 3 * 86 + 4}, 3));
    EXPECT_TRUE(WidgetGridView::exitClearsTarget({10, 3 * 86 + 5}, 3));
}

TEST(WidgetGridGeometry, PlaceIsFreeCountsOnlyOtherTilesOfThePage)
{
    GridLayout layout;
    layout.pageCount = 2;
    const WidgetInstance dragged = placed(WidgetSize::wide, 0, 0);
    const WidgetInstance other = placed(WidgetSize::small, 3, 0);
    const WidgetInstance elsewhere = placed(WidgetSize::large, 0, 1, 1);
    layout.instances = {dragged, other, elsewhere};
    // Overlapping only its own cells: free.
    EXPECT_TRUE(WidgetGridView::placeIsFree(layout, 0, dragged.id, {1, 0}, WidgetSize::wide));
    // Another tile of the page blocks; touching it does not.
    EXPECT_FALSE(WidgetGridView::placeIsFree(layout, 0, dragged.id, {2, 0}, WidgetSize::wide));
    EXPECT_TRUE(WidgetGridView::placeIsFree(layout, 0, dragged.id, {4, 0}, WidgetSize::wide));
    // A tile of another page does not count.
    EXPECT_TRUE(WidgetGridView::placeIsFree(layout, 0, dragged.id, {0, 1}, WidgetSize::wide));
    // Outside the grid.
    EXPECT_FALSE(WidgetGridView::placeIsFree(layout, 0, dragged.id, {5, 0}, WidgetSize::wide));
    EXPECT_FALSE(WidgetGridView::placeIsFree(layout, 0, dragged.id, {0, 7}, WidgetSize::large));
    // Unplaced instances cover nothing.
    const auto cells = WidgetGridView::occupiedCells({dragged, WidgetInstance{QUuid::createUuid(), "x", WidgetSize::huge, 0, 0, -1, 2, {}}});
    EXPECT_EQ(cells.size(), 2);
}

TEST(TileMenu, EntriesFollowTheKind)
{
    EXPECT_EQ(tileMenuModel(nullptr), (std::vector<TileMenuEntry>{{TileMenuEntry::Kind::remove, "Remove", {}}}));
    WidgetDefinition def;
    def.metadata.kind = "k";
    def.metadata.allowedSizes = {WidgetSize::small, WidgetSize::wide};
    def.metadata.defaultSize = WidgetSize::small;
    auto plain = tileMenuModel(&def);
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].title, "Size");
    EXPECT_EQ(plain[0].sizes, (std::vector<WidgetSize>{WidgetSize::small, WidgetSize::wide}));
    def.metadata.hasSettings = true;
    auto withSettings = tileMenuModel(&def);
    ASSERT_EQ(withSettings.size(), 4u);
    EXPECT_EQ(withSettings[0].title, "Settings (Flip)");
    EXPECT_EQ(withSettings[1].kind, TileMenuEntry::Kind::separator);
    EXPECT_EQ(withSettings[3].title, "Remove");
}

namespace {
class GridViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SettingsWidgetFakes::registerFixedKinds();
        env.interaction = &vm;
        env.themeStore = &theme;
        env.gridStore = &grid;
        env.appSettings = &settings;
        env.scheduler = &scheduler;
        env.pointer = &pointer;
        env.keyboard = keyboard.focus.get();
    }
    // Puts the pointer on `local` of `widget`.
    void pointAt(const QWidget& widget, QPoint local)
    {
        pointer.at = ScreenCoordinates::pointFromQt(QPointF(widget.mapToGlobal(local)));
    }
    ScopedDefaults defaults;
    QTemporaryDir dir;
    TileInteraction vm;
    ThemeStore theme{defaults, dir.filePath("theme.json")};
    GridStore grid{dir.filePath("grid.json")};
    AppSettings settings{defaults};
    ManualScheduler scheduler;
    FakePointer pointer;
    FakeKeyboard keyboard;
    TileContext env;
};
} // namespace

TEST_F(GridViewTest, DropMovesOnlyAGridDragAndAlwaysClearsTheDragState)
{
    WidgetGridView view(env, 0, 2);
    const WidgetInstance first = grid.instances(0).front();
    // A drop without a drag that started in the grid moves nothing.
    EXPECT_FALSE(view.performDrop({5 * 86 + 5, 2 * 86 + 5}));
    EXPECT_EQ(grid.instances(0).front(), first);

    view.beginDrag(first.id);
    EXPECT_TRUE(vm.isDragging());
    view.updateTarget({5 * 86 + 5, 6 * 86 + 5});
    ASSERT_TRUE(view.target().has_value());
    view.exitAt({-10, 10});
    EXPECT_FALSE(view.target().has_value());
    const bool moved = view.performDrop({0 + 5, 6 * 86 + 5});
    EXPECT_TRUE(moved);
    EXPECT_FALSE(vm.isDragging());
    EXPECT_FALSE(view.draggingID().has_value());
    const auto after = grid.size(first.id);
    ASSERT_TRUE(after.has_value());
    // A drag that ends without a drop leaves nothing behind.
    view.beginDrag(first.id);
    view.updateTarget({10, 10});
    view.endDrag();
    EXPECT_FALSE(view.draggingID().has_value());
    EXPECT_FALSE(view.target().has_value());
    EXPECT_FALSE(vm.isDragging());
}

TEST_F(GridViewTest, TurnedTileHoldsOptionsOpenAndRemovalClearsIt)
{
    WidgetGridView view(env, 0, 2);
    const WidgetInstance first = grid.instances(0).front();
    WidgetTileView* tile = view.tile(first.id);
    ASSERT_NE(tile, nullptr);
    vm.setFlippedWidgetID(first.id);
    EXPECT_TRUE(vm.optionsOpen());
    // "Remove" from the menu of the turned tile clears the turned state.
    QMenu* menu = tile->buildMenu(nullptr);
    QAction* remove = menu->actions().last();
    ASSERT_EQ(remove->text(), "Remove");
    remove->trigger();
    EXPECT_FALSE(vm.optionsOpen());
    EXPECT_FALSE(vm.flippedWidgetID().has_value());
    EXPECT_FALSE(grid.size(first.id).has_value());
    delete menu;
}

// A tile turned to its settings side takes the keyboard, so Escape turns it back like it closes
// the other editors: wherever the keyboard is on it (the tile, or a picker of its settings side).
TEST_F(GridViewTest, EscapeTurnsTheTurnedTileBack)
{
    AppearanceSettings appearance;
    appearance.setReduceMotion(true); // the tile turns at once
    env.appearance = &appearance;
    WidgetGridView view(env, 0, 2);
    view.resize(536, 600);
    view.show();
    std::optional<QUuid> withSettings;
    for (const WidgetInstance& i : grid.instances(0))
        if (const WidgetDefinition* d = WidgetRegistry::definition(i.kind); d && d->makeSettingsView && i.isPlaced())
            withSettings = i.id;
    ASSERT_TRUE(withSettings.has_value()) << "no tile of the default grid has settings";
    WidgetTileView* tile = view.tile(*withSettings);
    ASSERT_NE(tile, nullptr);
    struct Case {
        const char* where;
        std::function<QWidget*()> keyTarget;
    };
    const Case cases[] = {
        {"the turned tile", [&] { return view.window()->focusWidget(); }},
        {"a picker of its settings side", [&] { return static_cast<QWidget*>(tile->findChild<QComboBox*>()); }},
    };
    for (const Case& c : cases) {
        // As the menu's "Settings (Flip)" does.
        vm.setFlippedWidgetID(*withSettings);
        ASSERT_NE(tile->findChild<QComboBox*>(), nullptr) << "the settings side has no picker";
        EXPECT_TRUE(keyboard.focus->isHeld()) << c.where;
        QWidget* target = c.keyTarget();
        ASSERT_NE(target, nullptr) << c.where;
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(vm.flippedWidgetID().has_value()) << c.where;
        EXPECT_FALSE(vm.optionsOpen()) << c.where;
        EXPECT_FALSE(keyboard.focus->isHeld()) << c.where;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(tile->findChild<QComboBox*>(), nullptr) << c.where << ": still turned";
    }
}

// A tile menu holds the pointer while it is open: when it closes, the tile's highlight follows
// where the pointer is, inside the tile or elsewhere.
TEST_F(GridViewTest, HoverFollowsThePointerWhenTheTileMenuCloses)
{
    WidgetGridView view(env, 0, 2);
    WidgetTileView* tile = view.tile(grid.instances(0).front().id);
    ASSERT_NE(tile, nullptr);
    QMenu* menu = tile->buildMenu(nullptr);
    for (bool inside : {false, true, false}) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(tile, &enter);
        ASSERT_TRUE(tile->isHovering());
        menu->popup(tile->mapToGlobal(QPoint(5, 5)));
        pointAt(*tile, inside ? tile->rect().center() : QPoint(-40, tile->height() + 40));
        menu->hide();
        EXPECT_EQ(tile->isHovering(), inside) << (inside ? "pointer on the tile" : "pointer elsewhere");
    }
    delete menu;
}

// A drag's leave carries no position: where the pointer went says whether the drag left the grid
// (the target goes) or only moved onto a tile's edge (it stays).
TEST_F(GridViewTest, DragLeaveClearsTheTargetOnlyWhenThePointerLeftTheGrid)
{
    // The event does not reach a grid that is not on screen: the handler is called as Qt would.
    struct Grid : WidgetGridView {
        using WidgetGridView::WidgetGridView;
        void leave()
        {
            QDragLeaveEvent event;
            dragLeaveEvent(&event);
        }
    } view(env, 0, 2);
    view.beginDrag(grid.instances(0).front().id);
    for (const auto& [where, clears] : {std::pair{QPoint(-3, 10), false}, std::pair{QPoint(-20, 10), true}}) {
        view.updateTarget({5, 5});
        ASSERT_TRUE(view.target().has_value());
        pointAt(view, where);
        view.leave();
        EXPECT_EQ(view.target().has_value(), !clears) << where.x() << "," << where.y();
    }
    view.endDrag();
}

TEST_F(GridViewTest, EditedTilesAreKeptAndTheTurnedOneStandsOnTop)
{
    const WidgetInstance first = grid.instances(0).front();
    vm.setFlippedWidgetID(first.id);
    // Built with the tile already turned (as after a re-expansion): it stands above the tiles
    // built after it.
    WidgetGridView view(env, 0, 2);
    QPointer<WidgetTileView> tile = view.tile(first.id);
    ASSERT_TRUE(tile);
    QWidget* top = nullptr;
    for (QObject* child : view.children())
        if (auto* t = qobject_cast<WidgetTileView*>(child))
            top = t;
    EXPECT_EQ(top, tile.data());

    // A settings edit and a resize keep the tile (no entrance again) and hand it the instance.
    WidgetInstance edited = first;
    edited.settings = std::map<QString, QString>{{"font", "serif"}};
    grid.update(edited);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(tile);
    EXPECT_EQ(view.tile(first.id), tile.data());
    EXPECT_EQ(tile->instance().settings, edited.settings);
}

TEST_F(GridViewTest, TileBackdropIsDrawnOnceWhileTheTileGrows)
{
    WidgetGridView view(env, 0, 2);
    WidgetTileView* tile = view.tile(grid.instances(0).front().id);
    ASSERT_NE(tile, nullptr);
    const QSize full = tile->size();
    tile->setTargetSize(full);
    QPixmap atRest = tile->grab();
    const int made = GlassCache::shadowsMade();
    // The frames of an appearance: the tile grows from 85 % to its full size.
    for (double scale = 0.85; scale < 1.0; scale += 0.03) {
        tile->resize((QSizeF(full) * scale).toSize());
        tile->grab();
    }
    tile->resize(full);
    EXPECT_EQ(GlassCache::shadowsMade(), made);
    // At rest it looks as it did.
    EXPECT_EQ(tile->grab().toImage(), atRest.toImage());
}

TEST_F(GridViewTest, AMovedTileGlidesUnlessTheHandedSettingsReduceMotion)
{
    for (bool reduce : {false, true}) {
        AppearanceSettings appearance;
        env.appearance = &appearance;
        WidgetGridView view(env, 0, 2);
        view.show();
        // The wish changes while the grid is open; the next move follows it.
        appearance.setReduceMotion(reduce);
        WidgetInstance moved = grid.instances(0).front();
        QPointer<WidgetTileView> tile = view.tile(moved.id);
        ASSERT_TRUE(tile);
        const QRect before = tile->geometry();
        moved.row += 3;
        grid.update(moved);
        QCoreApplication::sendPostedEvents();
        ASSERT_EQ(view.tile(moved.id), tile.data());
        auto* glide = tile->findChild<SpringAnimator*>(QStringLiteral("glide"), Qt::FindDirectChildrenOnly);
        EXPECT_EQ(glide && glide->isRunning(), !reduce) << "reduce " << reduce;
        EXPECT_EQ(tile->geometry() == before, !reduce) << "reduce " << reduce << ": a glide starts where the tile was";
    }
}

// Every kind's settings side, at every size the kind allows, shows its whole title and its
// controls: the title's longest word fits its width and all its lines its height, each label
// and each picker's every choice fit, and all of them stand inside the turned tile, clear of
// its close button.
TEST_F(GridViewTest, EverySettingsSideShowsItsWholeTitleAndControls)
{
    int sides = 0;
    for (const WidgetDefinition& d : WidgetRegistry::definitions()) {
        if (!d.makeSettingsView)
            continue;
        for (WidgetSize size : d.metadata.allowedSizes) {
            const std::string where = d.metadata.kind.toStdString() + " " + toString(size).toStdString();
            const WidgetInstance instance{QUuid::createUuid(), d.metadata.kind, size, 0, 0, 0, 0, std::nullopt};
            vm.setFlippedWidgetID(instance.id);
            WidgetTileView tile(env, instance);
            tile.resize(WidgetGridView::tileRect(instance, 2, true).size().toSize());
            tile.setAttribute(Qt::WA_DontShowOnScreen);
            tile.show();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            auto* side = tile.findChild<TileSettingsView*>();
            ASSERT_NE(side, nullptr) << where;
            ++sides;
            const QRect inside = tile.rect();
            QRect close;
            for (QWidget* w : tile.findChildren<QWidget*>())
                if (w->size() == QSize(18, 18) && w->cursor().shape() == Qt::PointingHandCursor)
                    close = QRect(w->mapTo(&tile, QPoint(0, 0)), w->size());
            ASSERT_FALSE(close.isEmpty()) << where;
            const auto placed = [&](const QWidget* w) { return QRect(w->mapTo(&tile, QPoint(0, 0)), w->size()); };
            for (const QLabel* l : side->findChildren<QLabel*>()) {
                const QFontMetricsF fm(l->font());
                double word = 0;
                for (const QString& w : l->text().split(' ', Qt::SkipEmptyParts))
                    word = std::max(word, fm.horizontalAdvance(w));
                const double needed = l->wordWrap() ? word : fm.horizontalAdvance(l->text());
                EXPECT_LE(needed, l->contentsRect().width()) << where << ": \"" << l->text().toStdString() << "\"";
                if (l->wordWrap()) {
                    EXPECT_LE(l->heightForWidth(l->width()), l->height()) << where << ": \"" << l->text().toStdString() << "\"";
                }
                EXPECT_TRUE(inside.contains(placed(l))) << where << ": \"" << l->text().toStdString() << "\"";
                EXPECT_FALSE(placed(l).intersects(close)) << where << ": \"" << l->text().toStdString() << "\"";
            }
            for (QComboBox* p : side->findChildren<QComboBox*>()) {
                QStyleOptionComboBox option;
                option.initFrom(p);
                const QRect field = p->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, p);
                for (int i = 0; i < p->count(); ++i)
                    EXPECT_LE(QFontMetricsF(p->font()).horizontalAdvance(p->itemText(i)), field.width())
                        << where << ": \"" << p->itemText(i).toStdString() << "\"";
                EXPECT_TRUE(inside.contains(placed(p))) << where << ": picker " << p->accessibleName().toStdString();
                EXPECT_FALSE(placed(p).intersects(close)) << where << ": picker " << p->accessibleName().toStdString();
            }
            vm.setFlippedWidgetID(std::nullopt);
        }
    }
    EXPECT_GE(sides, 3);
}

// A tile that turns back from its taller settings side has the grid paint again all the side
// covered, with and without motion, also when another tile turns at the same time.
TEST_F(GridViewTest, ATileTurningBackRepaintsWhatItsSideCovered)
{
    for (bool reduce : {true, false}) {
        AppearanceSettings appearance;
        appearance.setReduceMotion(reduce);
        env.appearance = &appearance;
        WidgetGridView view(env, 0, 2);
        view.show();
        const auto instances = grid.instances(0);
        ASSERT_GE(instances.size(), 2u);
        WidgetTileView* tile = view.tile(instances[0].id);
        ASSERT_NE(tile, nullptr);
        vm.setFlippedWidgetID(instances[0].id);
        const QRect turned = WidgetGridView::tileRect(instances[0], 2, true, grid.displayRows(0)).toAlignedRect();
        ASSERT_TRUE(QTest::qWaitFor([&] { return tile->geometry() == turned; }, 5000)) << "reduce " << reduce;
        PaintRecorder painted(&view);
        vm.setFlippedWidgetID(instances[1].id); // the next tile turns; the first one turns back
        // Once the side is replaced (at once without motion, halfway through the turn with it),
        // the old one is no longer drawn, also before it is deleted.
        const auto shownSides = [&] {
            int shown = 0;
            for (QWidget* w : tile->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                shown += w->isHidden() ? 0 : 1;
            return shown;
        };
        if (reduce) {
            EXPECT_EQ(shownSides(), 1);
        }
        const QRect back = WidgetGridView::tileRect(instances[0], 2, false, grid.displayRows(0)).toAlignedRect();
        EXPECT_TRUE(QTest::qWaitFor([&] { return tile->geometry() == back && painted.painted.contains(turned); }, 5000))
            << "reduce " << reduce;
        EXPECT_EQ(shownSides(), 1) << "reduce " << reduce;
        vm.setFlippedWidgetID(std::nullopt);
    }
}

// Every choice of every picker on a kind's settings side reaches the front: once the tile turns
// back, it draws what a tile built with the stored instance draws, and so does the tile of a grid
// built anew from the grid file (the panel collapsed and opened again); the choices of one picker
// draw differently. What a front draws is its picture and its picture after each of its buttons
// is pressed in turn (a pomodoro's break length shows once the focus phase is skipped).
TEST_F(GridViewTest, EveryChoiceOnASettingsSideShowsOnTheFront)
{
    ManualWallClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 41, 7), QTimeZone::utc()));
    FakeSoundPlayer sound;
    AppearanceSettings appearance;
    appearance.setReduceMotion(true);
    auto supplies = std::make_shared<FakePowerSupplies>();
    supplies->list = {{"BAT0", {{"TYPE", "Battery"}, {"STATUS", "Discharging"}, {"CAPACITY", "64"}}}};
    SystemContext systemStores;
    systemStores.powerSupplies = supplies.get();
    env.clock = &clock;
    env.soundPlayer = &sound;
    env.appearance = &appearance;
    env.system = &systemStores;

    const auto picture = [](QWidget* front) {
        QImage image(front->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        front->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const auto draws = [&](QWidget* front) {
        QList<QImage> shown{picture(front)};
        for (QAbstractButton* b : front->findChildren<QAbstractButton*>()) {
            QTest::mouseClick(b, Qt::LeftButton);
            shown << picture(front);
        }
        return shown;
    };
    const auto frontOf = [](WidgetTileView* tile) -> TileView* {
        for (TileView* v : tile->findChildren<TileView*>(Qt::FindDirectChildrenOnly))
            if (!v->isHidden())
                return v;
        return nullptr;
    };

    int choices = 0;
    for (const WidgetDefinition& d : WidgetRegistry::definitions()) {
        if (!d.makeSettingsView)
            continue;
        for (WidgetSize size : d.metadata.allowedSizes) {
            const std::string kind = d.metadata.kind.toStdString() + " " + toString(size).toStdString();
            QTemporaryDir folder;
            const QString file = folder.filePath("grid.json");
            std::optional<GridStore> store(std::in_place, file);
            const int page = store->addPage();
            store->add(d.metadata.kind, page);
            ASSERT_EQ(store->instances(page).size(), 1u) << kind;
            store->setSize(store->instances(page)[0].id, size);
            const QUuid id = store->instances(page)[0].id;
            env.gridStore = &*store;

            // The number of pickers and their choices, read from a side built once.
            std::vector<int> offered;
            {
                vm.setFlippedWidgetID(id);
                WidgetGridView view(env, page, 2);
                view.show();
                for (QComboBox* p : view.tile(id)->findChildren<QComboBox*>())
                    offered.push_back(p->count());
                vm.setFlippedWidgetID(std::nullopt);
            }
            ASSERT_FALSE(offered.empty()) << kind;
            for (std::size_t picker = 0; picker < offered.size(); ++picker) {
                std::vector<QList<QImage>> pictures;
                for (int choice = 0; choice < offered[picker]; ++choice) {
                    const std::string where = kind + " picker " + std::to_string(picker) + " choice " + std::to_string(choice);
                    ++choices;
                    QList<QImage> turnedBack;
                    {
                        WidgetGridView view(env, page, 2);
                        view.show();
                        WidgetTileView* tile = view.tile(id);
                        ASSERT_NE(tile, nullptr) << where;
                        vm.setFlippedWidgetID(id);
                        const QList<QComboBox*> pickers = tile->findChildren<QComboBox*>();
                        ASSERT_EQ(pickers.size(), qsizetype(offered.size())) << where;
                        pickers[picker]->setCurrentIndex(choice);
                        emit pickers[picker]->activated(choice);
                        vm.setFlippedWidgetID(std::nullopt);
                        TileView* front = frontOf(tile);
                        ASSERT_NE(front, nullptr) << where;
                        const std::optional<WidgetInstance> stored = store->instances(page)[0];
                        QWidget* built = d.makeView(env, size, stored, nullptr);
                        built->resize(front->size());
                        built->setAttribute(Qt::WA_DontShowOnScreen);
                        built->show();
                        turnedBack = draws(front);
                        EXPECT_TRUE(turnedBack == draws(built)) << where << ": the turned-back front";
                        delete built;
                    }
                    // The panel collapses and opens again: the grid reads the file anew.
                    store.reset();
                    store.emplace(file);
                    env.gridStore = &*store;
                    WidgetGridView reopened(env, page, 2);
                    reopened.show();
                    TileView* front = frontOf(reopened.tile(id));
                    ASSERT_NE(front, nullptr) << where;
                    EXPECT_TRUE(draws(front) == turnedBack) << where << ": after the grid was built anew";
                    for (std::size_t other = 0; other < pictures.size(); ++other)
                        EXPECT_FALSE(pictures[other] == turnedBack) << where << " draws as choice " << other;
                    pictures.push_back(turnedBack);
                }
            }
            env.gridStore = &grid;
        }
    }
    EXPECT_GE(choices, 3);
}

// A tile keeps what it runs while it shows its settings side and when its settings change, as it
// does while the panel is closed: a running pomodoro turned round, given another focus length and
// turned back goes on with its phase; the new length comes with the next focus phase.
TEST_F(GridViewTest, ARunningPomodoroGoesOnThroughATurnAndNewSettings)
{
    ManualWallClock clock(QDateTime(QDate(2026, 3, 14), QTime(9, 41, 7), QTimeZone::utc()));
    FakeSoundPlayer sound;
    AppearanceSettings appearance;
    env.clock = &clock;
    env.soundPlayer = &sound;
    env.appearance = &appearance;
    const auto frontOf = [](WidgetTileView* tile) -> PomodoroView* {
        for (PomodoroView* v : tile->findChildren<PomodoroView*>(Qt::FindDirectChildrenOnly))
            if (!v->isHidden())
                return v;
        return nullptr;
    };
    for (const bool turns : {false, true}) {
        for (const WidgetSize size : {WidgetSize::wide, WidgetSize::large}) {
            SCOPED_TRACE(std::string(turns ? "turning" : "reduced motion") + ", " + toString(size).toStdString());
            appearance.setReduceMotion(!turns);
            QTemporaryDir folder;
            GridStore store(folder.filePath("grid.json"));
            const int page = store.addPage();
            store.add(QStringLiteral("pomodoro"), page);
            const QUuid id = store.instances(page)[0].id;
            store.setSize(id, size);
            env.gridStore = &store;
            WidgetGridView view(env, page, 2);
            view.resize(536, 600);
            view.show();
            WidgetTileView* tile = view.tile(id);
            ASSERT_NE(tile, nullptr);
            const QPointer<PomodoroView> running = frontOf(tile);
            ASSERT_TRUE(running);
            QTest::mouseClick(running->playPauseButton(), Qt::LeftButton);
            clock.advance(5);
            running->cycle().updateTime();
            ASSERT_EQ(running->cycle().formatTime(), "24:55");

            // As "Settings (Flip)" and the close button do; the turn ends when the side it turns to
            // is the only one shown.
            const auto turn = [&](bool round) {
                vm.setFlippedWidgetID(round ? std::optional<QUuid>(id) : std::nullopt);
                return QTest::qWaitFor([&] {
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    const bool settingsShown = tile->findChild<PomodoroSettingsView*>() != nullptr;
                    return round ? settingsShown && !frontOf(tile) : !settingsShown && frontOf(tile);
                });
            };
            ASSERT_TRUE(turn(true));
            auto* settingsSide = tile->findChild<PomodoroSettingsView*>();
            const int fifteen = settingsSide->focusPicker()->findText(QStringLiteral("15m"));
            settingsSide->focusPicker()->setCurrentIndex(fifteen);
            emit settingsSide->focusPicker()->activated(fifteen);
            ASSERT_EQ(store.instances(page)[0].settings->at(QStringLiteral("focus")), QStringLiteral("15"));
            ASSERT_TRUE(turn(false));

            ASSERT_TRUE(running) << "the front was built anew";
            EXPECT_EQ(frontOf(tile), running.data());
            running->cycle().updateTime();
            EXPECT_TRUE(running->cycle().isRunning());
            EXPECT_EQ(running->cycle().formatTime(), "24:55");
            EXPECT_EQ(running->cycle().totalDuration(), 1500);
            // The break, then the focus phase at its new length.
            QTest::mouseClick(running->skipButton(), Qt::LeftButton);
            QTest::mouseClick(running->skipButton(), Qt::LeftButton);
            EXPECT_EQ(running->cycle().formatTime(), "15:00");
            env.gridStore = &grid;
        }
    }
}

// A repaint of part of the grid (a tile's frame, the edge of a cell) draws there what a repaint
// of the whole grid draws: the empty cells it reaches, even by a pixel, and nothing inside a tile.
TEST_F(GridViewTest, PartOfTheGridDrawsAsTheWholeDoesThere)
{
    WidgetGridView view(env, 0, 2);
    view.resize(view.sizeHint().expandedTo(QSize(int(WidgetGridView::kStep * 6), int(WidgetGridView::gridHeight(2)))));
    const auto instances = grid.instances(0);
    ASSERT_FALSE(instances.empty());
    const QRect tile = WidgetGridView::tileRect(instances[0], 2, false, grid.displayRows(0)).toAlignedRect();
    // The first cell no tile stands on.
    std::optional<QRect> empty;
    for (int row = 0; row < 2 && !empty; ++row)
        for (int col = 0; col < 6 && !empty; ++col) {
            const QRect cell = QRectF(WidgetGridView::kStep * col, WidgetGridView::kStep * row, WidgetGridView::kCell,
                                      WidgetGridView::kCell).toAlignedRect();
            if (std::none_of(instances.begin(), instances.end(), [&](const WidgetInstance& i) {
                    return WidgetGridView::tileRect(i, 2, false, grid.displayRows(0)).toAlignedRect().intersects(cell);
                }))
                empty = cell;
        }
    ASSERT_TRUE(empty.has_value());
    const QRect cases[] = {
        QRect(tile.center() - QPoint(6, 6), QSize(12, 12)),          // inside a tile
        QRect(empty->center().x() - 4, empty->top() - 4, 9, 9),      // a cell's upper edge
        QRect(empty->right() - 4, empty->center().y(), 6, 6),        // a cell's side, by a few pixels
        QRect(empty->center(), QSize(tile.width(), tile.height())),  // a cell and whatever lies beside it
    };
    auto picture = [&](const QRegion& region) {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        view.render(&image, region.boundingRect().topLeft(), region, QWidget::RenderFlags());
        return image;
    };
    const QImage whole = picture(QRegion(view.rect()));
    for (const QRect& exposed : cases) {
        const QImage part = picture(QRegion(exposed));
        int differing = 0;
        for (int y = std::max(0, exposed.top()); y <= std::min(exposed.bottom(), view.height() - 1); ++y)
            for (int x = std::max(0, exposed.left()); x <= std::min(exposed.right(), view.width() - 1); ++x)
                differing += whole.pixel(x, y) != part.pixel(x, y);
        EXPECT_EQ(differing, 0) << exposed.x() << "," << exposed.y() << " " << exposed.width() << "x"
                                << exposed.height();
    }
    // The edges are drawn there: the comparisons above are not between two blanks.
    QImage blank(view.size(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(Qt::black);
    for (const QRect& edge : {cases[1], cases[2]})
        EXPECT_NE(whole.copy(edge), blank.copy(edge)) << edge.x() << "," << edge.y();
}
