#include "Notch/NotchContainerView.h"
#include "Notch/NotchContentView.h"
#include "Notch/NotchController.h"
#include "Notch/NotchHeaderButton.h"
#include "Notch/NotchHeaderView.h"
#include "Notch/NotchPanel.h"
#include "Notch/NotchShape.h"
#include "Theme/Glass.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Grid/GridStore.h"
#include "Widgets/Grid/WidgetGalleryView.h"
#include "Widgets/Grid/WidgetGridView.h"
#include "Widgets/Kit/TileView.h"
#include <QAbstractButton>
#include <QFile>
#include "Platform/Core/Log.h"
#include "Platform/Process/MemoryRelease.h"
#include "Platform/Files/UserDefaults.h"
#include "Services/Core/AppSettings.h"
#include "Services/Desktop/ShelfStore.h"
#include "Widgets/Grid/WidgetTileView.h"
#include "support/ControllerFixture.h"
#include "support/ImageDifference.h"
#include "support/PaintRecorder.h"
#include "support/StatusFakes.h"

#include <QCoreApplication>
#include <QImage>
#include <cmath>
#include <QDropEvent>
#include <QMouseEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QScreen>
#include <QWindow>
#include <functional>
#include <gtest/gtest.h>

namespace {
class RootViewTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        make();
    }
    NotchContentView* root() const { return controller->contentView(); }
    // Shows the panel, opens it on its grid and draws it once.
    void openAndDraw()
    {
        controller->show();
        flush();
        controller->setExpanded(true);
        flush();
        ASSERT_NE(root()->gridView(), nullptr);
        (void)root()->grab();
    }
    QStringList buttonSymbols() const
    {
        QStringList out;
        for (auto* b : root()->headerButtons())
            out << b->systemImage();
        return out;
    }
};
} // namespace

TEST_F(RootViewTest, DroppedLocalFilesGoToTheShelfOnce)
{
    QTemporaryDir files;
    const QUrl a = QUrl::fromLocalFile(files.filePath("a.txt"));
    const QUrl b = QUrl::fromLocalFile(files.filePath("b.txt"));
    LogCapture log;
    auto drop = [&](const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        QDragEnterEvent enter(QPoint(100, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(root(), &enter);
        EXPECT_TRUE(root()->dropTargeted());
        QDropEvent event(QPointF(100, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(root(), &event);
        EXPECT_FALSE(root()->dropTargeted());
        flush();
        return event.isAccepted();
    };
    EXPECT_TRUE(drop({a, b}));
    EXPECT_TRUE(controller->viewModel()->isExpanded());
    EXPECT_TRUE(controller->viewModel()->isPinned());
    EXPECT_TRUE(log.contains("Files dropped on notch -> shelf (2 items)"));
    ASSERT_EQ(controller->shelf()->items().size(), 2);
    QFile shelfFile(controller->shelf()->filePath());
    ASSERT_TRUE(shelfFile.open(QIODevice::ReadOnly));
    const QByteArray stored = shelfFile.readAll();
    EXPECT_TRUE(stored.contains(a.toLocalFile().toUtf8()) && stored.contains(b.toLocalFile().toUtf8())) << stored.constData();
    EXPECT_TRUE(drop({a}));
    EXPECT_EQ(controller->shelf()->items().size(), 2);
    // A local file among remote addresses is taken; the addresses are skipped.
    const QUrl c = QUrl::fromLocalFile(files.filePath("c.txt"));
    EXPECT_TRUE(drop({QUrl("https://example.invalid/y.txt"), c}));
    ASSERT_EQ(controller->shelf()->items().size(), 3);
    // Remote addresses and plain text are refused outright.
    EXPECT_FALSE(NotchContentView::acceptsDrop({QUrl("https://example.invalid/x.txt")}));
    EXPECT_FALSE(NotchContentView::acceptsDrop({}));
}

// Files dropped on the panel are taken as a copy, or a link where the source offers no copy,
// whatever the source proposes: the shelf only points at them, and a source that carries out a
// move would delete the files it now points at. A source that offers only a move is refused.
TEST_F(RootViewTest, DroppedFilesAreTakenAsACopyNeverAMove)
{
    QTemporaryDir files;
    const struct {
        const char* name;
        Qt::DropActions offered;
        Qt::DropAction taken; // IgnoreAction: refused
    } cases[] = {
        {"copy or move", Qt::CopyAction | Qt::MoveAction, Qt::CopyAction},
        {"move or link", Qt::MoveAction | Qt::LinkAction, Qt::LinkAction},
        {"move only", Qt::MoveAction, Qt::IgnoreAction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype before = controller->shelf()->items().size();
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(files.filePath(QString::fromLatin1(c.name)))});
        const bool taken = c.taken != Qt::IgnoreAction;
        // The source proposes a move at every step (as a file manager does with Shift held).
        QDragEnterEvent enter(QPoint(100, 10), c.offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
        enter.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(root(), &enter);
        EXPECT_EQ(enter.isAccepted(), taken);
        QDragMoveEvent move(QPoint(110, 12), c.offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
        move.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(root(), &move);
        EXPECT_EQ(move.isAccepted(), taken);
        QDropEvent drop(QPointF(110, 12), c.offered, &mime, Qt::LeftButton, Qt::ShiftModifier);
        drop.setDropAction(Qt::MoveAction);
        QCoreApplication::sendEvent(root(), &drop);
        flush();
        EXPECT_EQ(drop.isAccepted(), taken);
        if (taken) {
            EXPECT_EQ(enter.dropAction(), c.taken);
            EXPECT_EQ(move.dropAction(), c.taken);
            EXPECT_EQ(drop.dropAction(), c.taken);
        }
        EXPECT_EQ(controller->shelf()->items().size(), before + (taken ? 1 : 0));
    }
}

TEST_F(RootViewTest, HeaderButtonsPerStateAndLanguage)
{
    controller->setExpanded(true);
    flush();
    EXPECT_EQ(buttonSymbols(), (QStringList{"plus", "pin", "gearshape"}));
    controller->tapTogglePin();
    flush();
    EXPECT_EQ(buttonSymbols(), (QStringList{"plus", "pin.fill", "gearshape"}));
    controller->appSettings()->setLanguage(AppLanguage::german);
    flush();
    QStringList tips;
    for (auto* b : root()->headerButtons())
        tips << b->toolTip();
    EXPECT_EQ(tips, (QStringList{"Widget hinzufügen", "Angeheftet lassen", "Einstellungen"}));
    controller->openSettings();
    flush();
    EXPECT_EQ(buttonSymbols(), (QStringList{"chevron.left"}));
    // The back button follows the theme chosen after it was built: it stands on the new accent.
    Theme other = controller->theme()->current();
    other.accent = ThemeColor{1, 0, 0, 1};
    controller->theme()->setCurrent(other);
    const QImage back = root()->headerButtons().front()->grab().toImage();
    EXPECT_EQ(back.pixelColor(5, back.height() / 2), QColor(255, 0, 0));
}

// The way back from the settings page is found at a glance on every theme: in the panel's
// picture its chevron stands out from what lies around it by the contrast asked of a control's
// symbol, at least 3 to 1.
TEST_F(RootViewTest, SettingsBackChevronStandsOutOnEveryTheme)
{
    controller->show();
    flush();
    controller->setExpanded(true);
    controller->openSettings();
    flush();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the grid's header goes
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    for (const Theme& theme : Theme::builtIns()) {
        controller->theme()->setCurrent(theme);
        flush();
        NotchHeaderButton* back = root()->headerButtons().front();
        ASSERT_EQ(back->systemImage(), "chevron.left");
        ASSERT_TRUE(back->isVisible());
        const QImage shot = root()->grab(QRect(back->mapTo(root(), QPoint(0, 0)), back->size())).toImage();
        // Around the chevron: left of it, still on the button; the chevron: its strongest pixel.
        const QColor around = shot.pixelColor(5, shot.height() / 2);
        double strongest = 1;
        for (int y = shot.height() / 2 - 5; y <= shot.height() / 2 + 5; ++y)
            for (int x = shot.width() / 2 - 4; x <= shot.width() / 2 + 4; ++x)
                strongest = std::max(strongest, contrast(shot.pixelColor(x, y), around));
        EXPECT_GE(strongest, 3.0) << theme.id.toStdString();
    }
}

TEST_F(RootViewTest, GalleryPinsWhileOpenAndRestoresThePin)
{
    controller->setExpanded(true);
    flush();
    root()->openGallery();
    EXPECT_TRUE(controller->viewModel()->isPinned());
    EXPECT_TRUE(controller->viewModel()->optionsOpen());
    root()->closeGallery();
    EXPECT_FALSE(controller->viewModel()->isPinned());
    EXPECT_FALSE(controller->viewModel()->optionsOpen());
    // A collapse while the gallery is open takes the gallery away with the panel.
    root()->openGallery();
    controller->setExpanded(false);
    flush();
    EXPECT_EQ(root()->galleryView(), nullptr);
    EXPECT_FALSE(controller->viewModel()->optionsOpen());
}

TEST_F(RootViewTest, GalleryAddsThePickedKindToTheCurrentPage)
{
    controller->setExpanded(true);
    controller->grid()->addPage();
    flush();
    controller->setPage(1);
    flush();
    root()->openGallery();
    auto* gallery = root()->galleryView()->findChild<WidgetGalleryView*>();
    ASSERT_NE(gallery, nullptr);
    ASSERT_NE(gallery->card("clock"), nullptr);
    gallery->card("clock")->click();
    flush();
    const auto onPage = controller->grid()->instances(1);
    ASSERT_EQ(onPage.size(), 1u);
    EXPECT_EQ(onPage.front().kind, "clock");
    EXPECT_FALSE(root()->showGallery());
}

TEST_F(RootViewTest, ContentFollowsTheState)
{
    EXPECT_EQ(root()->contentView(), nullptr);
    controller->setExpanded(true);
    flush();
    EXPECT_NE(root()->gridView(), nullptr);
    EXPECT_NE(root()->headerView(), nullptr);
    controller->viewModel()->setOnboardingCompleted(false);
    controller->viewModel()->setShowSettings(true);
    flush();
    // The onboarding wins over the settings page and has no header.
    EXPECT_EQ(root()->gridView(), nullptr);
    EXPECT_EQ(root()->headerView(), nullptr);
    controller->setExpanded(false);
    flush();
    EXPECT_EQ(root()->contentView(), nullptr);
}

TEST_F(RootViewTest, TheGridOfAClosedPanelStaysHiddenUntilItsPageOpensAgain)
{
    controller->show();
    flush();
    controller->setExpanded(true);
    flush();
    QPointer<WidgetGridView> grid = root()->gridView();
    ASSERT_NE(grid, nullptr);
    const QList<TileView*> tiles = grid->findChildren<TileView*>();
    ASSERT_FALSE(tiles.isEmpty());
    ASSERT_TRUE(tiles.front()->isVisible());

    // Closed: no content, and the kept tiles are hidden (their work stops as for any hidden tile).
    controller->setExpanded(false);
    flush();
    EXPECT_EQ(root()->contentView(), nullptr);
    EXPECT_EQ(root()->gridView(), nullptr);
    ASSERT_NE(grid, nullptr);
    for (TileView* tile : tiles)
        EXPECT_FALSE(tile->isVisible());

    // Opened on the same page: the same tiles are shown again.
    controller->setExpanded(true);
    flush();
    EXPECT_EQ(root()->gridView(), grid.data());
    EXPECT_EQ(grid->findChildren<TileView*>(), tiles);
    EXPECT_TRUE(tiles.front()->isVisible());

    // Opened on another page: that page's grid is built; the first stays kept, hidden, and shows
    // again with its page.
    controller->grid()->addPage();
    controller->setExpanded(false);
    flush();
    controller->viewModel()->setCurrentPage(1);
    controller->setExpanded(true);
    flush();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QPointer<WidgetGridView> second = root()->gridView();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->page(), 1);
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(tiles.front()->isVisible());
    controller->viewModel()->setCurrentPage(0);
    flush();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(root()->gridView(), grid.data());
    EXPECT_EQ(grid->findChildren<TileView*>(), tiles);
    ASSERT_NE(second, nullptr);

    // A minute closed: only the grid of the page the next opening shows stays.
    controller->setExpanded(false);
    flush();
    step(ClosedPanelUpkeep::kReleaseAfter + 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(second, nullptr);
    ASSERT_NE(grid, nullptr);
    controller->setExpanded(true);
    flush();
    EXPECT_EQ(root()->gridView(), grid.data());
}

TEST_F(RootViewTest, PageDotsAddPageAndStatusMarks)
{
    controller->setExpanded(true);
    flush();
    auto* header = qobject_cast<NotchHeaderView*>(root()->headerView());
    ASSERT_NE(header, nullptr);
    auto click = [&](const QRectF& r) {
        const QPointF at = r.center();
        QMouseEvent press(QEvent::MouseButtonPress, at, header->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, header->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(header, &press);
        QCoreApplication::sendEvent(header, &release);
        flush();
    };
    auto layout = header->leftLayout();
    ASSERT_EQ(layout.pageDots.size(), 1);
    EXPECT_EQ(layout.pageDots[0].width(), 16);
    // The add-page button makes a second page and shows it.
    click(layout.addPage);
    EXPECT_EQ(controller->grid()->layout().pageCount, 2);
    EXPECT_EQ(controller->viewModel()->currentPage(), 1);
    header = qobject_cast<NotchHeaderView*>(root()->headerView());
    layout = header->leftLayout();
    ASSERT_EQ(layout.pageDots.size(), 2);
    EXPECT_EQ(layout.pageDots[0].width(), 6);
    EXPECT_EQ(layout.pageDots[1].width(), 16);
    click(layout.pageDots[0]);
    EXPECT_EQ(controller->viewModel()->currentPage(), 0);
    // Status marks: Do Not Disturb first, then the muted microphone.
    root()->setStatusMarks(true, true);
    header = qobject_cast<NotchHeaderView*>(root()->headerView());
    layout = header->leftLayout();
    EXPECT_LT(layout.dndMark.x(), layout.muteMark.x());
    root()->setStatusMarks(false, false);
    EXPECT_TRUE(header->leftLayout().dndMark.isEmpty());
    EXPECT_TRUE(header->leftLayout().muteMark.isEmpty());
}

// A change of page moves the dots with a spring: its steps paint the dots again, not the title
// before them (whose text would be laid out anew at every step).
TEST_F(RootViewTest, TheDotsSpringRepaintsTheDotsNotTheTitle)
{
    controller->grid()->addPage();
    openAndDraw();
    auto* header = qobject_cast<NotchHeaderView*>(root()->headerView());
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->leftLayout().pageDots.size(), 2);
    const QRect title = header->leftLayout().title.toAlignedRect();
    const QRectF lastDot = header->leftLayout().pageDots[1];
    PaintRecorder recorder(header);
    controller->viewModel()->setCurrentPage(1);
    // The first frame after the change draws the whole panel; the spring's steps come after it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !recorder.painted.isEmpty(); }, 5000));
    recorder.painted = QRegion();
    ASSERT_TRUE(QTest::qWaitFor([&] { return recorder.painted.intersects(lastDot.toAlignedRect()); }, 5000))
        << "the dots were not painted again";
    EXPECT_FALSE(recorder.painted.intersects(title)) << "a step of the spring painted the title again";
    // The dots grow by a few pixels: the spring draws a frame only when they have moved half a
    // pixel, at most about 30 a second, and stops once within half a pixel of their place (a
    // frame every 16 ms until the spring's full settling time drew some 30).
    ASSERT_TRUE(QTest::qWaitFor([&] { return !header->dotsMoving(); }, 5000)) << "the dots' spring did not settle";
    QCoreApplication::processEvents(); // the spring's last frame
    EXPECT_LE(recorder.paints, 12) << "the dots' spring drew frames that show no change";
    EXPECT_DOUBLE_EQ(header->leftLayout().pageDots[1].width(), 16) << "the current page's dot did not reach its width";
    // The steps drew the dots alone, and what they left on screen is the header as a whole
    // drawing of it shows it: nothing beside the dots (the add-page button) went missing.
    QWidget* window = header->window();
    const QRect area(header->mapTo(window, QPoint(0, 0)), header->size());
    const QImage onScreen = window->screen()
                                ->grabWindow(window->winId(), area.x(), area.y(), area.width(), area.height())
                                .toImage()
                                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage whole = window->grab(area).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    ASSERT_EQ(onScreen.size(), whole.size());
    // The glass under a small repaint blends a level apart from the whole one's here and there.
    EXPECT_LE(worstChannelDifference(onScreen, whole), 3) << "the header on screen differs from a whole drawing of it";
}

namespace {
class StatusMarksTest : public ControllerFixture {};
} // namespace

TEST_F(StatusMarksTest, HeaderFollowsTheStatusMonitor)
{
    make();
    controller->setExpanded(true);
    flush();
    auto marks = [&] {
        auto* header = qobject_cast<NotchHeaderView*>(controller->contentView()->headerView());
        EXPECT_NE(header, nullptr);
        const auto l = header ? header->leftLayout() : NotchHeaderView::LeftLayout{};
        return std::pair(!l.dndMark.isEmpty(), !l.muteMark.isEmpty());
    };
    EXPECT_EQ(marks(), std::pair(false, false));
    platform.doNotDisturb->next.notificationsInhibited = true;
    platform.doNotDisturb->announceChange();
    EXPECT_EQ(marks(), std::pair(true, false));
    platform.microphone->report(true);
    flush();
    EXPECT_EQ(marks(), std::pair(true, true));
    // A header built later starts with the current marks.
    controller->setExpanded(false);
    controller->setExpanded(true);
    flush();
    EXPECT_EQ(marks(), std::pair(true, true));
    platform.doNotDisturb->next = {};
    platform.doNotDisturb->announceChange();
    platform.microphone->report(false);
    flush();
    EXPECT_EQ(marks(), std::pair(false, false));
}

TEST_F(RootViewTest, CollapsedBodyIsTheBlackNotchShapeOnlyWhereNoHousingIsBehindIt)
{
    struct Case {
        NotchGeometry geometry;
        int centreAlpha;
    };
    for (const Case& c : {Case{NotchGeometry(false, 200, 32), 255}, Case{NotchGeometry(true, 180, 32), 1}}) {
        controller->viewModel()->setGeometry(c.geometry);
        root()->resize(200, 32);
        QImage image(200, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        root()->render(&image, {}, {}, QWidget::RenderFlags()); // the body alone
        const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
        EXPECT_EQ(centre.alpha(), c.centreAlpha);
        EXPECT_EQ(centre.red() + centre.green() + centre.blue(), 0);
    }
}

TEST_F(RootViewTest, OnlyAPressAndReleaseInOnePlaceIsATap)
{
    controller->setExpanded(true);
    flush();
    auto pressAndRelease = [&](QPointF from, QPointF to) {
        // Each event is sent before the next is built: events of one device share their point.
        QMouseEvent press(QEvent::MouseButtonPress, from, root()->mapToGlobal(from), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(root(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, to, root()->mapToGlobal(to), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(root(), &release);
        flush();
    };
    ASSERT_TRUE(controller->viewModel()->isExpanded());
    // A small drag on the background keeps the panel open.
    pressAndRelease({300, 300}, {340, 300});
    EXPECT_TRUE(controller->viewModel()->isExpanded());
    // A tap on the background is a close request.
    pressAndRelease({300, 300}, {300, 300});
    EXPECT_FALSE(controller->viewModel()->isExpanded());
}

// Clicks reach the panel through its window, as the pointer's do: the widget under the pointer
// gets the press, and the one that took it gets the release.
TEST_F(RootViewTest, ATapOnTheHeadersFreeAreaClosesThePinnedPanelAndItsControlsDoNot)
{
    struct Case {
        const char* where;
        std::function<QPoint(NotchHeaderView*)> at; // in the header's coordinates
        bool closes;
    };
    const Case cases[] = {
        {"the free band between the page dots and the buttons",
         [](NotchHeaderView* h) { return QPoint(h->width() / 2, h->height() / 2); }, true},
        {"the title", [](NotchHeaderView* h) { return h->leftLayout().title.center().toPoint(); }, true},
        {"the band's top edge above the buttons", [](NotchHeaderView* h) { return QPoint(h->width() - 40, 1); }, true},
        {"the page dot", [](NotchHeaderView* h) { return h->leftLayout().pageDots[0].center().toPoint(); }, false},
    };
    controller->panel()->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        controller->tapTogglePin();
        flush();
        ASSERT_TRUE(controller->viewModel()->isPinned());
        auto* header = qobject_cast<NotchHeaderView*>(root()->headerView());
        ASSERT_NE(header, nullptr);
        QTest::mouseClick(controller->panel()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          header->mapTo(controller->panel(), c.at(header)));
        flush();
        EXPECT_EQ(controller->viewModel()->isExpanded(), !c.closes);
        EXPECT_EQ(controller->viewModel()->isPinned(), !c.closes);
        if (!c.closes)
            controller->tapTogglePin();
        flush();
        ASSERT_FALSE(controller->viewModel()->isExpanded());
    }
}

TEST_F(RootViewTest, OpenedAndClosedContentMovesWithTheBodyAndNeverOutsideIt)
{
    controller->show();
    flush();
    root()->setTransitionsEnabled(true);
    auto* vm = controller->viewModel();
    const QRect full(0, 0, 536, 358);
    const QRect notch(168, 0, 200, 32);
    const QRect half(84, 0, 368, 195);
    // Nothing is drawn outside the body's outline.
    auto drawnOutside = [&](const QRect& body) {
        QImage image(full.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        root()->render(&image, {}, {}, QWidget::DrawChildren);
        for (const QPoint p : {QPoint(2, 2), QPoint(533, 2), QPoint(2, 355), QPoint(533, 355),
                               QPoint(body.center().x(), body.bottom() + 3)})
            if (!body.contains(p) && qAlpha(image.pixel(p)) != 0) {
                ADD_FAILURE() << "drawn at " << p.x() << "," << p.y() << " alpha " << qAlpha(image.pixel(p));
                return true;
            }
        return false;
    };

    // Opening: the content is built hidden and drawn as one picture until the body is open.
    vm->setExpanded(true);
    root()->resize(full.size());
    root()->setBody(notch, full);
    ASSERT_NE(root()->gridView(), nullptr);
    EXPECT_TRUE(root()->isInTransition());
    EXPECT_FALSE(root()->headerView()->isVisible());
    EXPECT_FALSE(root()->gridView()->isVisible());
    root()->setBody(half, full);
    EXPECT_NEAR(root()->openness(), 0.5, 0.01);
    EXPECT_FALSE(drawnOutside(half));
    root()->setBody(full, full);
    EXPECT_FALSE(root()->isInTransition());
    EXPECT_TRUE(root()->headerView()->isVisible());
    EXPECT_TRUE(root()->gridView()->isVisible());

    // Closing: the content goes at once, its picture shrinks and fades with the body.
    vm->setExpanded(false);
    EXPECT_EQ(root()->contentView(), nullptr);
    EXPECT_TRUE(root()->isInTransition());
    root()->setBody(half, notch);
    EXPECT_NEAR(root()->openness(), 0.5, 0.01);
    EXPECT_FALSE(drawnOutside(half));
    root()->setBody(notch, notch);
    EXPECT_FALSE(root()->isInTransition());
    EXPECT_DOUBLE_EQ(root()->openness(), 0);

    // Turning back half-way goes on from where the body is. The tiles brought on for the picture
    // that came in go idle again without ever having been on screen.
    vm->setExpanded(true);
    root()->setBody(half, full);
    const QList<TileView*> tiles = root()->findChildren<TileView*>();
    ASSERT_FALSE(tiles.isEmpty());
    for (TileView* tile : tiles)
        EXPECT_TRUE(tile->isShown());
    vm->setExpanded(false);
    EXPECT_NEAR(root()->openness(), 0.5, 0.01);
    root()->setBody(notch, notch);
    EXPECT_FALSE(root()->isInTransition());
    for (TileView* tile : root()->findChildren<TileView*>())
        EXPECT_FALSE(tile->isShown());

    // With reduced motion (the desktop's wish, as the controller follows it) the content is there
    // at once.
    platform.desktopPreferences->setReducedMotion(true);
    vm->setExpanded(true);
    EXPECT_FALSE(root()->isInTransition());
    EXPECT_TRUE(root()->headerView()->isVisible());
    vm->setExpanded(false);
    EXPECT_FALSE(root()->isInTransition());
}

// What the open panel's motion and body need (its content's picture, its glass) stays while the
// panel is closed, so the next opening draws nothing anew. A panel that has stayed closed for a
// minute lets the picture go and keeps the glass, which the next opening draws first; an opening
// before then starts the minute again.
TEST_F(RootViewTest, AClosedPanelKeepsWhatTheNextOpeningDrawsFirst)
{
    controller->show();
    flush();
    root()->setTransitionsEnabled(true);
    auto* vm = controller->viewModel();
    const QRect full(0, 0, 536, 358);
    const QRect notch(168, 0, 200, 32);
    const QRect half(84, 0, 368, 195);
    root()->resize(full.size());
    auto open = [&] {
        vm->setExpanded(true);
        root()->setBody(notch, full);
        root()->setBody(full, full);
        (void)root()->grab();
    };
    auto close = [&] {
        vm->setExpanded(false);
        root()->setBody(half, notch);
        (void)root()->grab();
        root()->setBody(notch, notch);
    };
    constexpr double minute = ClosedPanelUpkeep::kReleaseAfter;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        open();
        EXPECT_TRUE(root()->upkeep().keepsGlass());
        const int forgotten = root()->upkeep().releases();
        close();
        step(minute - 5);
        EXPECT_TRUE(root()->upkeep().keepsPicture() && root()->upkeep().keepsGlass())
            << "the next opening would make its pictures anew";
        EXPECT_EQ(root()->upkeep().releases(), forgotten);
        if (round == 1) {
            open();
            close();
            step(minute - 5);
            EXPECT_TRUE(root()->upkeep().keepsPicture());
            EXPECT_EQ(root()->upkeep().releases(), forgotten) << "an opening did not start the minute again";
        }
        step(10);
        EXPECT_FALSE(root()->upkeep().keepsPicture()) << "a panel closed a minute still holds its content's picture";
        EXPECT_TRUE(root()->upkeep().keepsGlass());
        EXPECT_EQ(root()->upkeep().releases(), forgotten + 1);
    }
}

// Pages shown in the open panel leave what they laid out and drew (texts, backdrops, shadows, font
// engines) in the kept stores, and the open panel keeps them however long it stays: the next
// change of page draws from them. Once the panel has stayed closed a minute they go, and the page
// the next opening shows is drawn again off screen, so that opening makes nothing anew and looks
// as it did.
TEST_F(RootViewTest, TheKeptStoresServeEveryPageAndTheOpeningAfterAMinuteClosed)
{
    controller->grid()->addPage();
    ASSERT_NO_FATAL_FAILURE(openAndDraw());
    const int forgotten = root()->upkeep().releases();
    for (int page : {1, 0, 1, 0}) {
        controller->viewModel()->setCurrentPage(page);
        flush();
        (void)root()->grab();
        step(ClosedPanelUpkeep::kReleaseAfter / 2);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(root()->upkeep().releases(), forgotten) << "the open panel began the release";

    controller->setExpanded(false);
    flush();
    const int madeOpen = GlassCache::shadowsMade();
    step(ClosedPanelUpkeep::kReleaseAfter + 1);
    EXPECT_EQ(root()->upkeep().releases(), forgotten + 1) << "the release did not begin after a minute closed";
    EXPECT_EQ(GlassCache::shadowsMade(), madeOpen) << "the release made anew what the next opening's page drew";
    const int madeClosed = GlassCache::shadowsMade();
    controller->setExpanded(true);
    flush();
    const QImage reopened = root()->grab().toImage();
    EXPECT_EQ(GlassCache::shadowsMade(), madeClosed) << "the opening after a minute closed made its shadows anew";
    // What was drawn while closed is what the page makes from nothing.
    MemoryRelease::forgetKept();
    EXPECT_EQ(root()->grab().toImage(), reopened);
}

// The release after a minute closed is made of short steps with the event loop between them, and
// a hover that comes meanwhile ends it: nothing of it goes on after the opening began.
TEST_F(RootViewTest, AnOpeningDuringTheReleaseAfterAMinuteClosedEndsIt)
{
    controller->grid()->addPage();
    ASSERT_NO_FATAL_FAILURE(openAndDraw());
    controller->viewModel()->setCurrentPage(1);
    flush();
    (void)root()->grab();
    QPointer<WidgetGridView> other = root()->gridView();
    controller->viewModel()->setCurrentPage(0);
    flush();
    controller->setExpanded(false);
    flush();
    const int forgotten = root()->upkeep().releases();
    const int made = GlassCache::shadowsMade();
    step(ClosedPanelUpkeep::kReleaseAfter);
    ASSERT_EQ(root()->upkeep().releases(), forgotten + 1) << "the release did not begin after a minute";
    EXPECT_EQ(GlassCache::shadowsMade(), made) << "the release drew the page in the same turn as it began";

    controller->setExpanded(true);
    flush();
    const int opened = GlassCache::shadowsMade();
    for (int i = 0; i < 100; ++i)
        step(ClosedPanelUpkeep::kStep);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(GlassCache::shadowsMade(), opened) << "the release went on drawing after an opening began";
    EXPECT_NE(other, nullptr) << "the release went on letting pages go after an opening began";
    EXPECT_FALSE(root()->upkeep().hasSteps());
}

// Whenever a hover comes during the release after a minute closed (as it begins, between any two
// of its steps, or after its end), the opening finds what it draws where it left it: the window of
// the open panel and the shadows of its page, none made anew.
TEST_F(RootViewTest, AnOpeningAtAnyStepOfTheReleaseAfterAMinuteClosedMakesNothingAnew)
{
    controller->grid()->addPage();
    controller->show();
    NotchPanel* panel = controller->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    const auto open = [&] {
        controller->setExpanded(true);
        flush();
        (void)root()->grab();
    };
    open();
    ASSERT_NE(root()->gridView(), nullptr);
    const QRect window = panel->geometry();
    // Another page shown too, so that the release has a page to let go of.
    controller->viewModel()->setCurrentPage(1);
    flush();
    (void)root()->grab();
    controller->viewModel()->setCurrentPage(0);
    flush();
    (void)root()->grab();
    for (int steps : {0, 1, 2, 3, 5, 8, 1000}) {
        SCOPED_TRACE(steps);
        controller->setExpanded(false);
        flush();
        const int forgotten = root()->upkeep().releases();
        step(ClosedPanelUpkeep::kReleaseAfter);
        ASSERT_EQ(root()->upkeep().releases(), forgotten + 1) << "the release did not begin after a minute";
        for (int i = 0; i < steps; ++i)
            step(ClosedPanelUpkeep::kStep);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
        EXPECT_EQ(panel->geometry(), window) << "the closed panel let go of the window the opening grows in";
        const int made = GlassCache::shadowsMade();
        open();
        EXPECT_EQ(GlassCache::shadowsMade(), made) << "the opening made the shadows of its page anew";
        EXPECT_EQ(panel->geometry(), window);
    }
}

TEST_F(RootViewTest, TheShapeIsTheNativeWindowsAndRepaintsStayWholeRectangles)
{
    controller->show();
    NotchPanel* panel = controller->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    controller->setExpanded(true);
    flush();
    QCoreApplication::processEvents();
    // A step on the way between the notch and the open panel.
    const QRect body(84, 0, 368, 195);
    ASSERT_TRUE(QRect(QPoint(0, 0), panel->size()).contains(body));
    controller->container()->setShownRect(body);

    // The window takes the notch outline of the shown part; the widgets are not clipped to it.
    ASSERT_NE(panel->windowHandle(), nullptr);
    EXPECT_EQ(panel->windowHandle()->mask(), NotchShape::maskRegion(body));
    EXPECT_TRUE(panel->mask().isEmpty());

    // A repaint of the body reaches the content as one rectangle, not as one per row of the
    // rounded corners (a painter's clip works per rectangle and row).
    PaintRecorder recorder(root());
    root()->update(body);
    QCoreApplication::processEvents();
    EXPECT_TRUE(recorder.painted.contains(body));
    EXPECT_EQ(recorder.painted.rectCount(), 1);

    // A smaller body on the way repaints itself alone: the larger one before it lies outside the
    // shape, where nothing shows.
    const QRect smaller(120, 0, 296, 120);
    recorder.painted = QRegion();
    root()->setBody(smaller, root()->targetRect(), root()->spanRect());
    QCoreApplication::processEvents();
    EXPECT_FALSE(recorder.painted.isEmpty());
    EXPECT_TRUE(smaller.adjusted(-2, -2, 2, 2).contains(recorder.painted.boundingRect()))
        << "repainted " << recorder.painted.boundingRect().width() << "x" << recorder.painted.boundingRect().height();

    // At rest the shape is the outline of the whole shown frame.
    controller->container()->setShownRect(QRect(QPoint(0, 0), panel->size()));
    EXPECT_EQ(panel->windowHandle()->mask(), NotchShape::maskRegion(QRect(QPoint(0, 0), panel->size())));
}

// A still panel that changes height (a page of another height) draws anew only where its edges
// and rounded corners pass: its tiles, which do not move, are not painted again at every step.
TEST_F(RootViewTest, AStillPanelChangingHeightRepaintsOnlyWhereItsEdgesPass)
{
    // Two rows of tiles that change nothing by themselves (a clock's tick would paint its tile
    // and everything under it meanwhile).
    GridStore* grid = controller->grid();
    for (const WidgetInstance& i : grid->instances(0))
        grid->remove(i.id);
    for (int n = 0; n < 4; ++n)
        grid->add(QStringLiteral("task_checklist"), 0);
    openAndDraw();
    ASSERT_FALSE(root()->isInTransition());
    QList<WidgetTileView*> tiles;
    for (WidgetTileView* tile : root()->gridView()->findChildren<WidgetTileView*>())
        if (tile->instance().row == 0)
            tiles.append(tile);
    ASSERT_EQ(tiles.size(), 3);
    const QRect body = root()->bodyRect();
    root()->setBody(body, root()->targetRect(), root()->spanRect()); // where the panel's motion left it
    QCoreApplication::processEvents();
    PaintRecorder bodyPaints(root());
    for (const QRect& step : {body.adjusted(0, 0, 0, -24), body.adjusted(0, 0, 0, -12), body}) {
        bodyPaints.painted = QRegion();
        root()->setBody(step, root()->targetRect(), root()->spanRect());
        QCoreApplication::processEvents();
        EXPECT_TRUE(bodyPaints.painted.contains(QRect(step.left() + 40, step.bottom() - 1, step.width() - 80, 2)))
            << "the body's bottom edge at " << step.bottom() << " was not drawn";
        for (WidgetTileView* tile : tiles)
            EXPECT_FALSE(bodyPaints.painted.intersects(QRect(tile->mapTo(root(), QPoint()), tile->size())))
                << "the step to " << step.height() << " drew over the tile at " << tile->mapTo(root(), QPoint()).y();
    }
}

TEST_F(RootViewTest, AClosedPanelKeepsItsOpenWindowShapedToTheNotch)
{
    controller->show();
    NotchPanel* panel = controller->panel();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    controller->setExpanded(true);
    flush();
    const QRect open = panel->geometry();
    const QSize notch(200, 32);
    ASSERT_GT(open.height(), notch.height());

    // Closed, the window stays as it was; what shows (and takes the pointer) is the notch alone,
    // and the content draws the notch's frame, not the window's.
    controller->setExpanded(false);
    flush();
    EXPECT_EQ(panel->geometry(), open);
    const QRect shown = panel->shownRect();
    EXPECT_EQ(shown.size(), notch);
    EXPECT_DOUBLE_EQ(QRectF(shown).center().x(), open.width() / 2.0);
    EXPECT_EQ(root()->bodyRect(), shown);
    EXPECT_EQ(root()->spanRect(), shown);
    EXPECT_EQ(panel->windowHandle()->mask(), NotchShape::maskRegion(shown));

    // Opened again soon, it grows within the same window.
    controller->setExpanded(true);
    flush();
    EXPECT_EQ(panel->geometry(), open);
    EXPECT_EQ(root()->spanRect(), QRect(QPoint(0, 0), open.size()));

    // Left closed past the release after a minute, the window stays, still shaped to the notch.
    controller->setExpanded(false);
    flush();
    for (int i = 0; i < 200; ++i)
        step(i ? ClosedPanelUpkeep::kStep : ClosedPanelUpkeep::kReleaseAfter + 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->geometry(), open);
    EXPECT_EQ(panel->shownRect().size(), notch);
    EXPECT_EQ(root()->bodyRect(), panel->shownRect());
    EXPECT_EQ(panel->windowHandle()->mask(), NotchShape::maskRegion(panel->shownRect()));
}

// The first opening after the start finds its page, its header and its glass made while the
// panel stood closed, and draws as a page made at the opening does. A hover that comes before
// that is done ends it: the opening makes what is left, once, and nothing is made after it.
TEST_F(RootViewTest, TheFirstOpeningAfterTheStartFindsWhatItDrawsMadeWhileClosed)
{
    struct Case {
        const char* what;
        int steps; // steps of the making taken before the hover (-1: every one)
    };
    const Case cases[] = {{"a hover before anything is made", 0},
                          {"a hover once the page is built", 1},
                          {"a hover once the glass is drawn", 3},
                          {"a hover after everything is made", -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        controller->show();
        flush();
        ASSERT_EQ(root()->findChildren<WidgetGridView*>().size(), 0) << "the page is built as the panel is shown";
        step(c.steps == 0 ? NotchContentView::kPrepareAfter / 2 : NotchContentView::kPrepareAfter);
        for (int i = 1; c.steps < 0 ? i < 200 : i < c.steps; ++i)
            step(ClosedPanelUpkeep::kStep);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const QList<WidgetGridView*> made = root()->findChildren<WidgetGridView*>();
        EXPECT_EQ(made.size(), c.steps == 0 ? 0 : 1);
        for (WidgetGridView* grid : made)
            EXPECT_FALSE(grid->isVisibleTo(root())) << "the page made for the first opening shows while closed";
        EXPECT_EQ(root()->upkeep().keepsGlass(), c.steps < 0 || c.steps >= 3);
        const int shadows = GlassCache::shadowsMade();

        controller->setExpanded(true);
        flush();
        const QImage opened = root()->grab().toImage();
        ASSERT_NE(root()->gridView(), nullptr);
        EXPECT_EQ(root()->findChildren<WidgetGridView*>().size(), 1) << "the opening built its page again";
        if (!made.isEmpty()) {
            EXPECT_EQ(root()->gridView(), made.front());
        }
        if (c.steps < 0) {
            EXPECT_EQ(GlassCache::shadowsMade(), shadows) << "the first opening made the shadows of its page";
        }
        const int afterOpening = GlassCache::shadowsMade();
        step(1);
        EXPECT_EQ(GlassCache::shadowsMade(), afterOpening) << "the making went on after the opening";
        // What was made while closed is what the page makes from nothing.
        MemoryRelease::forgetKept();
        EXPECT_EQ(root()->grab().toImage(), opened);
    }
}
