// The shelf, launcher, system toggles and window snapper tiles over fakes of the desktop.
#include "Services/Core/AppSettings.h"
#include "Services/Core/QtTranslation.h"
#include "Services/Desktop/PinnedAppsStore.h"
#include "Services/Desktop/ShelfStore.h"
#include "Widgets/Desktop/AppLauncherWidget.h"
#include "Widgets/Desktop/DesktopContext.h"
#include "Widgets/Desktop/FileShelfWidget.h"
#include "Widgets/Grid/GridMetrics.h"
#include "Widgets/Desktop/QuickTogglesWidget.h"
#include "Widgets/Grid/WidgetRegistry.h"
#include "Widgets/Desktop/WindowSnapperWidget.h"
#include "support/FakeSoundPlayer.h"
#include "support/ToolFakes.h"
#include "support/Fakes.h"
#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QWindow>
#include <QUrl>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Each tile gets its own id, so two tiles of one kind on the same stores stay distinct.
WidgetInstance instanceOf(const char* kind, WidgetSize size)
{
    WidgetInstance i;
    i.id = QUuid::createUuid();
    i.kind = QString::fromLatin1(kind);
    i.size = size;
    return i;
}

// The size of the area inside a tile: its full size less 16 in each direction, rounded to whole
// pixels.
QSize contentSize(WidgetSize size)
{
    return (GridMetrics::tileSize(size) - QSizeF(16, 16)).toSize();
}

// Sends a press and a release straight to the widget, without a real pointer or window system.
// sendEvent is synchronous, so whatever the handlers do directly has happened when this returns.
// The position is local to the target.
void click(QWidget* target, QPointF local, Qt::MouseButton button = Qt::LeftButton)
{
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), button, button, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The buttons argument tells what is still held after the event, which for a release of the
    // single pressed button is none.
    QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Builds a view at its real content size, shows it and paints it once, so the caller can use its
// tap rectangles right away. The caller owns the view and has to keep what env points to alive for
// as long as the view exists.
template <typename View>
std::unique_ptr<View> shown(const TileContext& env, const char* kind, WidgetSize size, bool preview = false)
{
    // A preview gets no instance. The other branch is wrapped in std::optional so that both sides
    // of the conditional have a common type.
    auto view = std::make_unique<View>(env, size, preview ? std::nullopt : std::optional(instanceOf(kind, size)));
    view->resize(contentSize(size));
    view->show();
    view->grab(); // one paint pass lays out the tap areas
    return view;
}

} // namespace

TEST(ToolTiles, RegistryRowsOfTheFourKinds)
{
    struct Row {
        const char* kind;
        const char* name;
        const char* symbol;
        std::vector<WidgetSize> sizes;
        WidgetSize preferred;
        std::vector<WidgetPermission> permissions;
    } rows[] = {
        {"shelf", "File Shelf", "tray.full", {WidgetSize::wide, WidgetSize::large}, WidgetSize::large, {}},
        {"launcher", "App Launcher", "square.grid.2x2", {WidgetSize::small, WidgetSize::wide, WidgetSize::large},
         WidgetSize::wide, {}},
        {"quicktoggles", "System Toggles", "switch.2", {WidgetSize::small, WidgetSize::wide, WidgetSize::large},
         WidgetSize::wide, {}},
        {"window_snapper", "Window Snapper", "macwindow.badge.plus", {WidgetSize::small, WidgetSize::wide},
         WidgetSize::wide, {WidgetPermission::accessibility}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kind);
        const WidgetDefinition* d = WidgetRegistry::definition(QString::fromLatin1(r.kind));
        // Ends the test for an unknown kind before the pointer is dereferenced below.
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->metadata.displayName, QString::fromLatin1(r.name));
        EXPECT_EQ(d->metadata.symbol, QString::fromLatin1(r.symbol));
        EXPECT_EQ(d->metadata.allowedSizes, r.sizes);
        EXPECT_EQ(d->metadata.defaultSize, r.preferred);
        EXPECT_EQ(d->metadata.permissions, r.permissions);
        // These kinds ask for no timed refresh.
        EXPECT_TRUE(d->metadata.refresh.isNever());
        EXPECT_FALSE(d->hasSettingsView());
    }
}

// ----------------------------------------------------------------------------------------------
// System toggles

struct TogglesFixture : ::testing::Test {
    // The store is built from the two fakes, so they are declared before it and are destroyed
    // after it.
    FakeSystemSwitches switches;
    FakeSoundPlayer sound;
    QuickTogglesStore store{switches, sound};
};

TEST_F(TogglesFixture, DarkModeAndMuteFlipAtOnceThenFollowWhatTheDesktopSays)
{
    // The same store serves both passes. Each pass therefore resets the fake desktop and has the
    // store read it again, so that the second does not start from what the first left behind.
    for (const bool succeed : {true, false}) {
        SCOPED_TRACE(succeed ? "write taken" : "write refused");
        switches.writesSucceed = succeed;
        switches.dark = false;
        switches.muted = false;
        store.updateStates();
        switches.finish();
        ASSERT_FALSE(store.darkModeActive());

        store.toggleDarkMode();
        store.toggleMute();
        EXPECT_TRUE(store.darkModeActive()); // optimistic, before any answer
        EXPECT_TRUE(store.mutedActive());
        // Answers the waiting writes and the reading back. From here on the store has to show the
        // desktop's own state in place of the optimistic one.
        switches.finish();
        EXPECT_EQ(store.darkModeActive(), succeed); // a refused write leaves the real state
        EXPECT_EQ(store.mutedActive(), succeed);
        EXPECT_EQ(switches.dark, succeed);
        // Twice: the second flip starts from the state read back.
        store.toggleMute();
        switches.finish();
        // Both passes end here by different routes. When writes are taken, mute goes from on to
        // off. When they are refused, it was already off again, the toggle turned it on for a
        // moment, and the refusal brought it back to off.
        EXPECT_FALSE(store.mutedActive());
    }
    EXPECT_TRUE(switches.calls.contains("readDark"));
}

TEST_F(TogglesFixture, AStateThatCannotBeReadKeepsTheLastOne)
{
    switches.muted = true;
    switches.dark = true;
    store.updateStates();
    switches.finish();
    // Makes sure a state of on has really been read, so that keeping it below means something.
    ASSERT_TRUE(store.mutedActive());
    switches.muted.reset(); // the sound server went away
    switches.dark.reset();
    // The reading now yields no value, which must not be taken for off.
    store.updateStates();
    switches.finish();
    EXPECT_TRUE(store.mutedActive());
    EXPECT_TRUE(store.darkModeActive());

    // With nothing to write the colour scheme to, the dark toggle does nothing.
    FakeSystemSwitches bare;
    // A second store on its own fake, so the list of calls checked at the end holds nothing from
    // the first one.
    bare.writable = false;
    QuickTogglesStore other(bare, sound);
    other.toggleDarkMode();
    EXPECT_FALSE(other.darkModeActive());
    // The write is not attempted at all, which is stricter than a write that fails.
    EXPECT_FALSE(bare.calls.contains("setDark"));
}

// Turning caffeine on asks for an inhibition, and finish delivers its cookie. Turning it off has
// to hand that cookie back, whether it has already arrived or is still on its way.
TEST_F(TogglesFixture, CaffeineHoldsOneInhibitionAndGivesBackWhatItNoLongerWants)
{
    store.toggleCaffeine();
    EXPECT_TRUE(store.caffeineActive());
    switches.finish();
    store.toggleCaffeine();
    EXPECT_FALSE(store.caffeineActive());
    // Checked without another finish, so the cookie is handed back during the toggle itself.
    EXPECT_EQ(switches.released, QList<quint32>({7u}));

    // Off again before the screen saver answered: the late cookie goes back at once.
    switches.nextCookie = 8u;
    store.toggleCaffeine();
    store.toggleCaffeine();
    // Cookie 8 arrives when caffeine is no longer wanted. If it were merely stored, the inhibition
    // would stay in force with the toggle showing off.
    switches.finish();
    EXPECT_FALSE(store.caffeineActive());
    EXPECT_EQ(switches.released, QList<quint32>({7u, 8u}));

    // Refused: the flag falls back.
    switches.nextCookie.reset();
    // With no cookie on offer the flag set by the toggle has nothing behind it and has to drop
    // once the answer is in.
    store.toggleCaffeine();
    switches.finish();
    EXPECT_FALSE(store.caffeineActive());
}

TEST_F(TogglesFixture, TheTrashSoundPlaysOnlyAfterTheTrashWasEmptied)
{
    switches.trashEmpties = false;
    store.emptyTrash();
    store.emptyTrash(); // one emptying at a time
    EXPECT_EQ(switches.calls.count("emptyTrash"), 1);
    // The failure still ends the pending request. Otherwise the later emptyTrash would be
    // swallowed and its sound would not play.
    switches.finish();
    EXPECT_TRUE(sound.played.isEmpty());
    switches.trashEmpties = true;
    store.emptyTrash();
    // Starting to empty the trash is not enough: the sound waits for the answer that finish
    // delivers.
    EXPECT_TRUE(sound.played.isEmpty());
    switches.finish();
    EXPECT_EQ(sound.played, QStringList({"trash-empty"}));
}

TEST_F(TogglesFixture, TileOffersCaffeineAloneWhenSmallAndAllFourInOrderOtherwise)
{
    ManualScheduler scheduler;
    DesktopContext desktopStores;
    TileContext env;
    env.scheduler = &scheduler;
    desktopStores.quickToggles = &store;
    env.desktop = &desktopStores;
    auto small = shown<QuickTogglesView>(env, "quicktoggles", WidgetSize::small);
    EXPECT_EQ(small->taps().count(), 1);
    // The small tile has a single tap area, and a click on the middle of the tile has to reach it.
    click(small.get(), small->rect().center());
    EXPECT_TRUE(store.caffeineActive());
    switches.finish();

    // Uses the same store as the small tile, so caffeine is still on when this tile appears.
    auto wide = shown<QuickTogglesView>(env, "quicktoggles", WidgetSize::wide);
    switches.finish(); // the reads of coming on screen
    ASSERT_EQ(wide->taps().count(), 4);
    // Drops the calls recorded so far, leaving just those that the four clicks cause.
    switches.calls.clear();
    for (int i = 0; i < 4; ++i)
        click(wide.get(), wide->taps().rect(i).center());
    // Four clicks leave three entries: the first one turns caffeine off, and no entry for that is
    // expected in this list.
    EXPECT_EQ(switches.calls, QStringList({"setDark", "setMuted", "emptyTrash"}));
    EXPECT_FALSE(store.caffeineActive()); // the first item turned it off again
}

// ----------------------------------------------------------------------------------------------
// Window snapper

TEST(WindowSnapper, TargetsOfEveryActionInWindowCoordinates)
{
    // frame is the top-left corner of the whole window with its decorations, while client is the
    // size inside them.
    struct Case {
        SnapAction action;
        QRect workArea;              // y down
        // The height used to turn y-up coordinates into y-down ones. It is applied on the way
        // there and back, so it cancels out.
        std::optional<int> screenHeight;
        // Left, top, right and bottom decoration. With {4, 24, 4, 4} the left half of 1920 x 1050
        // is 960 x 1050 outside, which leaves a client of 952 x 1022.
        QMargins extents;
        QPoint frame;
        QSize client;
    } cases[] = {
        // A 1440 x 900 screen with a 25-point bar at the top.
        {SnapAction::leftHalf, {0, 25, 1440, 875}, 900, {}, {0, 25}, {720, 875}},
        {SnapAction::rightHalf, {0, 25, 1440, 875}, 900, {}, {720, 25}, {720, 875}},
        {SnapAction::topHalf, {0, 25, 1440, 875}, 900, {}, {0, 25}, {1440, 438}},
        {SnapAction::bottomHalf, {0, 25, 1440, 875}, 900, {}, {0, 463}, {1440, 437}},
        {SnapAction::fullScreen, {0, 25, 1440, 875}, 900, {}, {0, 25}, {1440, 875}},
        {SnapAction::center, {0, 25, 1440, 875}, 900, {}, {180, 134}, {1080, 657}},
        // 1920 x 1080 with a 30-point panel at the bottom and a frame of 4 + title bar 24.
        {SnapAction::leftHalf, {0, 0, 1920, 1050}, 1080, {4, 24, 4, 4}, {0, 0}, {952, 1022}},
        {SnapAction::bottomHalf, {0, 0, 1920, 1050}, 1080, {4, 24, 4, 4}, {0, 525}, {1912, 497}},
        {SnapAction::center, {0, 0, 1920, 1050}, 1080, {4, 24, 4, 4}, {240, 131}, {1432, 760}},
        // A second screen to the right, with a side panel of 48 on its left.
        {SnapAction::rightHalf, {1968, 0, 1232, 1200}, 1080, {1, 1, 1, 1}, {2584, 0}, {614, 1198}},
        {SnapAction::topHalf, {1968, 0, 1232, 1200}, 1080, {}, {1968, 0}, {1232, 600}},
        // No screen known: the conversion takes 1080, which round-trips all the same.
        {SnapAction::bottomHalf, {0, 0, 1280, 800}, std::nullopt, {}, {0, 400}, {1280, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SnapActions::toString(c.action).toStdString() + " in " + std::to_string(c.workArea.width()));
        // The expected numbers come from rounding edges, not sizes. The halves of the 875-high
        // area meet at 25 + 437.5 = 462.5, which becomes 463, so the top one is 438 high and the
        // bottom one 437, with no gap or overlap. The centred window runs from 134.375 to 790.625,
        // that is from 134 to 791, and is 657 high.
        const WindowSnapper::Request r = WindowSnapper::request(c.action, c.workArea, c.screenHeight, c.extents);
        EXPECT_EQ(r.frameTopLeft, c.frame);
        EXPECT_EQ(r.clientSize, c.client);
    }
    // The y-up target on the example screen: center is 1080 x 656.25 at (180, 109.375) from below.
    EXPECT_EQ(WindowSnapper::target(SnapAction::center, QRectF(0, 0, 1440, 875)), QRectF(180, 109.375, 1080, 656.25));
    // toString and fromString have to be inverses for each action in kAll, so an action added to
    // just one of them fails here.
    for (SnapAction a : SnapActions::kAll)
        EXPECT_EQ(SnapActions::fromString(SnapActions::toString(a)), a);
}

// Takes the conditions one at a time: no trust, no active window, both present, and lastly a
// window that is out of reach. Each refusal is checked by the list of moves staying as it was.
TEST(WindowSnapper, MovesOnlyAnActiveWindowOfAnotherProgramWhenTrusted)
{
    FakeWindowMover mover;
    // The rectangle is the area the window is to be placed in: the left half of 1000 x 800 comes
    // out as 500 x 800 at the origin.
    mover.active = ForeignWindow{42, QRect(0, 0, 1000, 800), QMargins()};
    WindowSnapper::snapFrontmostWindow(mover, SnapAction::leftHalf);
    EXPECT_TRUE(mover.moves.isEmpty()); // not trusted
    mover.isTrusted = true;
    mover.active.reset();
    WindowSnapper::snapFrontmostWindow(mover, SnapAction::leftHalf);
    EXPECT_TRUE(mover.moves.isEmpty()); // nothing active (or our own panel)
    mover.active = ForeignWindow{42, QRect(0, 0, 1000, 800), QMargins()};
    EXPECT_EQ(WindowSnapper::snapFrontmostWindow(mover, SnapAction::leftHalf), WindowSnapper::Outcome::moved);
    EXPECT_EQ(mover.moves, (QList<FakeWindowMover::Move>{{42, {0, 0}, {500, 800}}}));
    // A Wayland program's window is in use: no X11 window is moved in its place.
    mover.outOfReach = true;
    // Trust and an active window are still in place, so the refusal can come from outOfReach
    // alone.
    EXPECT_EQ(WindowSnapper::snapFrontmostWindow(mover, SnapAction::rightHalf), WindowSnapper::Outcome::outOfReach);
    // The one entry is the earlier successful move.
    EXPECT_EQ(mover.moves.size(), 1);
}

TEST(WindowSnapper, TileSaysSoWhenTheWindowInUseCannotBeMovedThenShowsItsButtonsAgain)
{
    FakeWindowMover mover;
    mover.isTrusted = true;
    mover.outOfReach = true;
    ManualScheduler scheduler;
    DesktopContext desktopStores;
    TileContext env;
    env.scheduler = &scheduler;
    desktopStores.windowMover = &mover;
    env.desktop = &desktopStores;
    // Both sizes share one mover, so the end of each pass empties its moves and puts it out of
    // reach again for the next size.
    for (const WidgetSize size : {WidgetSize::wide, WidgetSize::small}) {
        auto tile = shown<WindowSnapperView>(env, "window_snapper", size);
        tile->grab();
        // Remembered before the click, as the notice replaces the buttons with a single tap area.
        const int buttons = tile->taps().count();
        click(tile.get(), tile->taps().rect(0).center());
        EXPECT_TRUE(tile->showsOutOfReach());
        EXPECT_TRUE(mover.moves.isEmpty());
        // This grab also lays out the notice's tap area, which the count below relies on.
        const QImage notice = tile->grab().toImage();
        EXPECT_EQ(tile->taps().count(), 1); // the notice, whose press brings the buttons back
        // Moves the manual scheduler on by hand, so the notice lapses without any real waiting.
        scheduler.advance(5);
        EXPECT_FALSE(tile->showsOutOfReach());
        tile->grab();
        EXPECT_EQ(tile->taps().count(), buttons);
        // The tap areas alone would not reveal a tile that still draws the notice, so the pictures
        // are compared as well.
        EXPECT_NE(tile->grab().toImage(), notice);
        // An X11 window in use again: the press moves it and no notice shows.
        mover.outOfReach = false;
        mover.active = ForeignWindow{7, QRect(0, 0, 1000, 800), QMargins()};
        // A press on the same first button now goes through, which shows that the earlier notice
        // leaves no lasting block.
        click(tile.get(), tile->taps().rect(0).center());
        EXPECT_FALSE(tile->showsOutOfReach());
        EXPECT_EQ(mover.moves.size(), 1);
        mover.moves.clear();
        mover.outOfReach = true;
    }
}

TEST(WindowSnapper, TileShowsItsLockUntilWindowsCanBeMovedThenItsButtons)
{
    FakeWindowMover mover;
    mover.active = ForeignWindow{9, QRect(0, 0, 1200, 600), QMargins()};
    ManualScheduler scheduler;
    DesktopContext desktopStores;
    TileContext env;
    env.scheduler = &scheduler;
    desktopStores.windowMover = &mover;
    env.desktop = &desktopStores;
    auto wide = shown<WindowSnapperView>(env, "window_snapper", WidgetSize::wide);
    EXPECT_FALSE(wide->hasPermission());
    // The lock is the single tap area while windows cannot be moved.
    EXPECT_EQ(wide->taps().count(), 1);
    // Granting trust tells the tile nothing. It learns of it from the click on the lock that
    // follows.
    mover.isTrusted = true;
    click(wide.get(), wide->rect().center()); // the lock looks again
    EXPECT_TRUE(wide->hasPermission());
    // A new paint is needed to replace the lock's tap area with those of the buttons.
    wide->grab();
    ASSERT_EQ(wide->taps().count(), 6);
    // Going round twice shows that the buttons stay usable after a move. The move for button i in
    // a given round lands at index round * 6 + i, so index 11 is the last button of the second
    // round.
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 6; ++i)
            click(wide.get(), wide->taps().rect(i).center());
    ASSERT_EQ(mover.moves.size(), 12);
    EXPECT_EQ(mover.moves[0].clientSize, QSize(600, 600));  // Left
    EXPECT_EQ(mover.moves[3].frameTopLeft, QPoint(0, 300)); // Bottom
    // The centred window takes three quarters of each side: 1200 x 600 gives 900 x 450.
    EXPECT_EQ(mover.moves[11].clientSize, QSize(900, 450)); // Center

    auto small = shown<WindowSnapperView>(env, "window_snapper", WidgetSize::small);
    EXPECT_EQ(small->taps().count(), 2);

    // A gallery preview shows the buttons and asks the window manager nothing.
    mover.trustChecks = 0;
    auto preview = shown<WindowSnapperView>(env, "window_snapper", WidgetSize::wide, true);
    EXPECT_TRUE(preview->hasPermission());
    EXPECT_EQ(mover.trustChecks, 0);
    // The drawing on the button is inset by a fifth on each side: 28 x 18 gives an offset of 5.6
    // and 3.6 and leaves 16.8 x 10.8. It is smaller than the three quarters that a real window
    // gets.
    EXPECT_EQ(WindowSnapperView::previewRect(SnapAction::center, QSizeF(28, 18)), QRectF(5.6, 3.6, 16.8, 10.8));
}

// ----------------------------------------------------------------------------------------------
// Shelf and launcher

struct ShelfTileFixture : ::testing::Test {
    QTemporaryDir dir;
    // Saved in the temporary folder, so each test starts with an empty shelf and leaves no file
    // behind.
    ShelfStore shelf{dir.filePath("shelf.json")};
    FakeFileActions actions;
    ManualScheduler scheduler;
    DesktopContext desktopStores;
    // Filled by a lambda that runs while the fixture is being constructed. It writes to
    // desktopStores and so has to stay below it: a member must be constructed before it is
    // assigned to.
    TileContext env = [this] {
        TileContext e;
        e.scheduler = &scheduler;
        desktopStores.shelf = &shelf;
        desktopStores.fileActions = &actions;
        e.desktop = &desktopStores;
        return e;
    }();
};

TEST_F(ShelfTileFixture, DropsAddFilesAndRowsRevealOrRemoveTheirOwnFile)
{
    auto view = shown<FileShelfView>(env, "shelf", WidgetSize::large);
    QMimeData data;
    // Of the four addresses two count: the web address is not a local file, and the last one
    // repeats the first.
    data.setUrls({QUrl::fromLocalFile("/home/u/a.txt"), QUrl::fromLocalFile("/home/u/b.pdf"),
                  QUrl("https://example.invalid/c"), QUrl::fromLocalFile("/home/u/a.txt")});
    // The second round drops the same data again. The tile still accepts it, but the shelf must
    // not grow.
    for (int round = 0; round < 2; ++round) {
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        // isTargeted has to be set while the drag is over the tile and cleared by the drop.
        EXPECT_TRUE(view->isTargeted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_FALSE(view->isTargeted());
    }
    ASSERT_EQ(shelf.items().size(), 2); // the web address and the repeats added nothing

    click(view.get(), view->rowRect(1).center());
    // Row 1 is the second file, so rows follow the order in which the files were dropped.
    EXPECT_EQ(actions.revealed, QStringList({"/home/u/b.pdf"}));
    click(view.get(), view->shareRect(0).center()); // a menu; nothing happens until a choice
    EXPECT_TRUE(actions.copied.isEmpty());
    click(view.get(), view->removeRect(0).center());
    ASSERT_EQ(shelf.items().size(), 1);
    EXPECT_EQ(shelf.items()[0].path, "/home/u/b.pdf");
    // Still the single reveal from the row click: the clicks on the share and remove areas were
    // not also taken as clicks on the row around them.
    EXPECT_EQ(actions.revealed.size(), 1);

    // The caller owns the returned data, hence the unique_ptr.
    const std::unique_ptr<QMimeData> form(FileActions::mimeData("/home/u/b c.pdf"));
    EXPECT_EQ(form->urls(), QList<QUrl>({QUrl::fromLocalFile("/home/u/b c.pdf")}));
    // This format puts the word copy on the first line and the address after it, with the space
    // percent-encoded.
    EXPECT_EQ(form->data("x-special/gnome-copied-files"), QByteArray("copy\nfile:///home/u/b%20c.pdf"));
}

// Files dropped on the shelf tile are taken as a copy, or a link where the source offers no copy,
// whatever the source proposes: the shelf only points at them, and a source that carries out a
// move would delete the files it now points at. A source that offers only a move is refused.
TEST_F(ShelfTileFixture, DroppedFilesAreTakenAsACopyNeverAMove)
{
    auto view = shown<FileShelfView>(env, "shelf", WidgetSize::large);
    const struct {
        const char* path;
        Qt::DropActions offered;
        Qt::DropAction taken; // IgnoreAction: refused
    } cases[] = {
        {"/home/u/copy-or-move.txt", Qt::CopyAction | Qt::MoveAction, Qt::CopyAction},
        {"/home/u/move-or-link.txt", Qt::MoveAction | Qt::LinkAction, Qt::LinkAction},
        {"/home/u/move-only.txt", Qt::MoveAction, Qt::IgnoreAction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The cases share one shelf, so growth is measured from here and not from zero.
        const qsizetype before = shelf.items().size();
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromLatin1(c.path))});
        const bool taken = c.taken != Qt::IgnoreAction;
        // The source proposes a move at every step (as a file manager does with Shift held).
        QDragEnterEvent enter(QPoint(10, 10), c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        // Sets the proposal explicitly, so a tile that simply accepted the proposed action would
        // end up with a move and fail the checks below.
        enter.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(view.get(), &enter);
        EXPECT_EQ(enter.isAccepted(), taken);
        // Enter, move and drop each carry their own action, so the tile has to choose again at
        // every step.
        QDragMoveEvent move(QPoint(12, 12), c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        move.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(view.get(), &move);
        EXPECT_EQ(move.isAccepted(), taken);
        QDropEvent drop(QPointF(12, 12), c.offered, &data, Qt::LeftButton, Qt::ShiftModifier);
        drop.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(view.get(), &drop);
        EXPECT_EQ(drop.isAccepted(), taken);
        // The action of a refused event is left unchecked, as nothing acts on it.
        if (taken) {
            EXPECT_EQ(enter.dropAction(), c.taken);
            EXPECT_EQ(move.dropAction(), c.taken);
            EXPECT_EQ(drop.dropAction(), c.taken);
        }
        EXPECT_EQ(shelf.items().size(), before + (taken ? 1 : 0));
    }
}

TEST_F(ShelfTileFixture, ALongShelfScrollsWithinItsTile)
{
    for (int i = 0; i < 30; ++i)
        shelf.add(QUrl::fromLocalFile(QStringLiteral("/tmp/file-%1").arg(i)));
    auto view = shown<FileShelfView>(env, "shelf", WidgetSize::wide);
    // Equal to a hundred wheel notches, far more than the list needs, so the offset has to stop at
    // its end.
    QWheelEvent down(QPointF(10, 10), view->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -12000), Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &down);
    EXPECT_NEAR(view->rowRect(29).bottom(), view->height(), 0.5); // the last row ends at the bottom
    // Clicking has to follow the scrolled position: the row must be hit where it now stands.
    click(view.get(), view->rowRect(29).center());
    EXPECT_EQ(actions.revealed, QStringList({"/tmp/file-29"}));
    shelf.remove(shelf.items()[29].id);
    // Removing the last row shortens the list while it is scrolled to its end. The offset has to
    // shrink with it, or a blank strip would remain below the new last row.
    EXPECT_NEAR(view->rowRect(28).bottom(), view->height(), 0.5);
}

// The plus opens the chooser as a dialog of the panel's window, kept above other windows as the
// panel is (a window manager otherwise puts it under the panel, which is always on top). It speaks
// the panel's language: its title through the panel's own texts, its labels through Qt's.
TEST(LauncherTile, ThePlusOpensAChooserAboveThePanelInThePanelsLanguage)
{
    QTemporaryDir dir;
    FakeDesktopEntries entries;
    PinnedAppsStore store(entries, dir.filePath("launcher.json"));
    ScopedDefaults defaults;
    AppSettings settings(defaults);
    // Built on the settings above, so that Qt's own texts follow the language set in the loop
    // below.
    const QtTranslation qtTexts(&settings);
    ManualScheduler scheduler;
    DesktopContext desktopStores;
    desktopStores.pinnedApps = &store;
    TileContext env;
    env.scheduler = &scheduler;
    env.appSettings = &settings;
    env.desktop = &desktopStores;
    // Declared after the stores and the context, so it is destroyed before them and takes its
    // child tile along while they are still alive.
    QWidget panel; // the panel's window the tile sits in
    panel.resize(400, 300);
    // The panel is the parent and deletes the view, so a plain pointer is enough here.
    auto* view = new AppLauncherView(env, WidgetSize::wide, instanceOf("launcher", WidgetSize::wide), &panel);
    view->setGeometry(QRect(QPoint(16, 40), contentSize(WidgetSize::wide)));
    panel.show();
    view->grab();

    struct Seen {
        QString title;
        QString lookIn;
        bool transientForPanel = false;
        bool keptAbove = false;
    };
    // Whatever way the chooser is shown (a nested event loop too), it is read and closed.
    std::optional<Seen> seen;
    // Polls from a timer because a chooser run in a nested event loop would keep click from
    // returning. Timers still fire inside such a loop.
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* chooser = qobject_cast<QFileDialog*>(w); chooser && chooser->isVisible()) {
                // The label is found by its object name in Qt's own dialog. If it is absent the
                // text stays empty and the comparison below fails, with no null pointer being
                // used.
                const auto* label = chooser->findChild<QLabel*>(QStringLiteral("lookInLabel"));
                seen = Seen{chooser->windowTitle(), label ? label->text() : QString(),
                            chooser->windowHandle() && chooser->windowHandle()->transientParent() == panel.windowHandle(),
                            chooser->windowFlags().testFlag(Qt::WindowStaysOnTopHint)};
                // Closes the chooser without a choice, which ends a nested loop if there is one
                // and lets the test go on.
                chooser->reject();
            }
    });
    watch.start();

    const struct {
        AppLanguage language;
        const char* code;
    } cases[] = {{AppLanguage::german, "de"}, {AppLanguage::french, "fr"}, {AppLanguage::english, nullptr}};
    // English comes last, so the texts also have to change back after another language was in use.
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.language).toStdString());
        settings.setLanguage(c.language);
        QString lookIn = QStringLiteral("Look in:");
        if (c.code) {
            QTranslator catalogue;
            // Loads the catalogue directly and does not install it, so the expected text is found
            // independently of the translation under test.
            ASSERT_TRUE(catalogue.load(QStringLiteral("qtbase_") + QLatin1String(c.code), QtTranslation::defaultFolder()));
            lookIn = catalogue.translate("QFileDialog", "Look in:");
            // Guards the test itself: if the catalogue returned the English text, a chooser left
            // in English would pass.
            ASSERT_NE(lookIn, "Look in:");
        }
        const QString title = AppSettings::translation(QStringLiteral("Add app"), c.language).value_or(QString());
        // The title must equal the English text for English and differ from it for the other two
        // languages.
        ASSERT_EQ(title == "Add app", !c.code);
        // Clears what the previous language left, or the wait below would end at once with old
        // values.
        seen.reset();
        // With nothing pinned the plus is the one cell, at index 0.
        ASSERT_EQ(view->cellCount(), 1);
        click(view, view->cellRect(0).center());
        // The chooser may open after click has returned, so the test waits for the timer to report
        // it.
        ASSERT_TRUE(waitUntil([&] { return seen.has_value(); })) << "no chooser";
        EXPECT_EQ(seen->title, title);
        EXPECT_EQ(seen->lookIn, lookIn);
        EXPECT_TRUE(seen->transientForPanel);
        EXPECT_TRUE(seen->keptAbove);
    }
    EXPECT_TRUE(store.apps().isEmpty()) << "a cancelled chooser pins nothing";
}

TEST(LauncherTile, IconsLaunchInOrderBrokenEntriesDoNotAndThePlusComesLast)
{
    QTemporaryDir dir;
    FakeDesktopEntries entries;
    entries.entries.insert("/apps/a.desktop", DesktopEntry{true, "A", "", false});
    entries.entries.insert("/apps/b.desktop", DesktopEntry{true, "B", "", false});
    PinnedAppsStore store(entries, dir.filePath("launcher.json"));
    // The middle path has no entry in the fake, which makes it the broken one. It still keeps its
    // place in the row.
    for (const char* path : {"/apps/a.desktop", "/apps/broken.desktop", "/apps/b.desktop"})
        store.add(QUrl::fromLocalFile(path));
    ManualScheduler scheduler;
    DesktopContext desktopStores;
    TileContext env;
    env.scheduler = &scheduler;
    desktopStores.pinnedApps = &store;
    env.desktop = &desktopStores;
    auto view = shown<AppLauncherView>(env, "launcher", WidgetSize::wide);
    // Three pinned entries, the broken one included, and the plus.
    EXPECT_EQ(view->cellCount(), 4);
    // Removes the connections made to this signal so that no dialog opens. This has to come before
    // the spy is created, since it would disconnect the spy as well.
    QObject::disconnect(view.get(), &AppLauncherView::addRequested, nullptr, nullptr); // no chooser here
    QSignalSpy adds(view.get(), &AppLauncherView::addRequested);
    for (int i = 0; i < 3; ++i)
        click(view.get(), view->cellRect(i).center());
    // Three cells were clicked but two programs started: a click on the broken entry does nothing.
    EXPECT_EQ(entries.launched, QStringList({"/apps/a.desktop", "/apps/b.desktop"}));
    EXPECT_EQ(adds.count(), 0);
    // Three columns on the wide tile: the plus opens the second row.
    EXPECT_EQ(view->cellRect(3).topLeft(), QPointF(view->cellRect(0).left(), view->cellRect(0).bottom() + 8));
    click(view.get(), view->cellRect(3).center() - QPointF(0, 10)); // its visible part
    EXPECT_EQ(adds.count(), 1);

    // The widths fit cells of 38 with gaps of 8: two columns need 38 + 8 + 38 = 84 and seven need
    // 314, while an eighth would need 360. A width below one cell still gives one column.
    struct Width {
        double width;
        int columns;
    } widths[] = {{37, 1}, {38, 1}, {84, 2}, {146, 3}, {326, 7}};
    for (const Width& w : widths)
        EXPECT_EQ(AppLauncherView::columnCount(w.width), w.columns) << w.width;

    // More apps than fit in a row wrap onto the next; the small tile shows the same grid.
    for (int i = 0; i < 8; ++i)
        store.add(QUrl::fromLocalFile(QStringLiteral("/apps/more-%1.desktop").arg(i)));
    // Eleven entries and the plus are more than the small tile can hold in one row.
    auto small = shown<AppLauncherView>(env, "launcher", WidgetSize::small);
    const int columns = AppLauncherView::columnCount(small->width());
    // The cell at index columns is the first of the second row, and the one before it ends the
    // first row, which has to stay within the tile.
    EXPECT_GT(small->cellRect(columns).top(), small->cellRect(0).top());
    EXPECT_LE(small->cellRect(columns - 1).right(), small->width());
}
