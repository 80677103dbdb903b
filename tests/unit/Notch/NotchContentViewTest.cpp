#include "Notch/NotchContentView.h"
#include "Notch/NotchController.h"
#include "Notch/NotchHeaderButton.h"
#include "Notch/NotchHeaderView.h"
#include "Widgets/GridStore.h"
#include "Widgets/WidgetGalleryView.h"
#include <QAbstractButton>
#include <QFile>
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "Services/AppSettings.h"
#include "Services/ShelfStore.h"
#include "support/ControllerFixture.h"
#include "support/StatusFakes.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMouseEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
class RootViewTest : public ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        make();
    }
    NotchContentView* root() const { return controller->hosting(); }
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
    EXPECT_TRUE(log.contains("Files dropped on notch -> shelf (0 items)"));
    ASSERT_EQ(controller->shelf()->items().size(), 2);
    QFile shelfFile(controller->shelf()->filePath());
    ASSERT_TRUE(shelfFile.open(QIODevice::ReadOnly));
    const QByteArray stored = shelfFile.readAll();
    EXPECT_TRUE(stored.contains(a.toLocalFile().toUtf8()) && stored.contains(b.toLocalFile().toUtf8())) << stored.constData();
    EXPECT_TRUE(drop({a}));
    EXPECT_EQ(controller->shelf()->items().size(), 2);
    // Remote addresses and plain text are refused outright.
    EXPECT_FALSE(NotchContentView::acceptsDrop({QUrl("https://example.invalid/x.txt")}));
    EXPECT_FALSE(NotchContentView::acceptsDrop({}));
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

namespace {
class StatusMarksTest : public ControllerFixture {};
} // namespace

TEST_F(StatusMarksTest, HeaderFollowsTheStatusMonitor)
{
    make();
    controller->setExpanded(true);
    flush();
    auto marks = [&] {
        auto* header = qobject_cast<NotchHeaderView*>(controller->hosting()->headerView());
        EXPECT_NE(header, nullptr);
        const auto l = header ? header->leftLayout() : NotchHeaderView::LeftLayout{};
        return std::pair(!l.dndMark.isEmpty(), !l.muteMark.isEmpty());
    };
    EXPECT_EQ(marks(), std::pair(false, false));
    platform.doNotDisturb->next.notificationsInhibited = true;
    clock.advance(SystemStatusMonitor::pollInterval);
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
    clock.advance(SystemStatusMonitor::pollInterval);
    platform.microphone->report(false);
    flush();
    EXPECT_EQ(marks(), std::pair(false, false));
}
