/*
 * Checks the mirror tile by clicking it with synthetic mouse events and comparing what the view
 * reports with what a fake camera system recorded. A Tile wires the fake into a media context,
 * then builds, sizes and shows one view. The click helper sends a press and a release to a point
 * taken from rectangles the view itself reports, and the tests read the result from the view, its
 * camera object and the fake's counters. Tests start the camera before they look at the capture,
 * because the fake hands over the last one it made.
 */
#include "Widgets/Media/CameraMirrorWidget.h"

#include "Widgets/Grid/GridMetrics.h"
#include "Widgets/Media/MediaContext.h"
#include "support/FakeCamera.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

WidgetInstance mirrorInstance(WidgetSize size)
{
    WidgetInstance i;
    i.id = QUuid::createUuid();
    i.kind = QStringLiteral("mirror");
    i.size = size;
    return i;
}

struct Tile {
    // Declared before the view, so it is destroyed after it: the view's teardown can still stop a
    // capture that belongs to this fake.
    FakeCameraSystem cameras;
    std::unique_ptr<MirrorView> view;

    explicit Tile(WidgetSize size, bool withCamera = true, bool preview = false)
    {
        if (withCamera)
            cameras.devices = {FakeCameraSystem::device("front", CameraPosition::front)};
        // Both contexts end with this constructor while the view lives on, so the view must not
        // reach back through them later.
        MediaContext mediaStores;
        TileContext env;
        mediaStores.cameras = &cameras;
        env.media = &mediaStores;
        // Having no instance is what makes the view a gallery preview. The explicit std::optional
        // gives both branches of the conditional a common type.
        view = std::make_unique<MirrorView>(env, size, preview ? std::nullopt : std::optional(mirrorInstance(size)));
        view->resize((GridMetrics::tileSize(size) - QSizeF(16, 16)).toSize());
        // The view is really shown, so that a later hide() is a change of visibility it can react
        // to.
        view->show();
    }
    FakeCameraCapture* capture() const { return cameras.lastCapture(); }
};

// sendEvent delivers synchronously, so the effect of a click can be checked as soon as this
// returns. The events go straight to the target, without the hit testing a real pointer would get.
void click(QWidget* target, QPointF local)
{
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    // The buttons argument is the state after the event: left is down after the press, nothing is
    // down after the release.
    QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

TEST(CameraMirrorWidget, Descriptor)
{
    const WidgetDefinition d = CameraMirrorWidget::definition();
    EXPECT_EQ(d.metadata.kind, QStringLiteral("mirror"));
    EXPECT_EQ(d.metadata.displayName, QStringLiteral("Quick Mirror"));
    EXPECT_EQ(d.metadata.symbol, QStringLiteral("camera.fill"));
    // Comparing whole vectors makes the order of the sizes part of the check.
    EXPECT_EQ(d.metadata.allowedSizes,
              (std::vector<WidgetSize>{WidgetSize::small, WidgetSize::wide, WidgetSize::large}));
    EXPECT_EQ(d.metadata.defaultSize, WidgetSize::large);
    EXPECT_FALSE(d.hasSettingsView());
}

// Shown, every size is off and opens nothing; a gallery preview never even makes a manager.
TEST(CameraMirrorWidget, NothingStartsByItself)
{
    for (const WidgetSize size : CameraMirrorWidget::metadata().allowedSizes) {
        Tile tile(size);
        ASSERT_NE(tile.view->camera(), nullptr);
        EXPECT_FALSE(tile.view->camera()->isActive());
        EXPECT_EQ(tile.cameras.enumerations, 0);
        EXPECT_EQ(tile.view->startSymbol(), QStringLiteral("play.fill"));

        Tile preview(size, true, true);
        EXPECT_EQ(preview.view->camera(), nullptr);
        // A preview has no camera object to ask, so the fake's count of device enumerations shows
        // that neither click reached the camera system.
        click(preview.view.get(), preview.view->startButtonRect().center());
        click(preview.view.get(), preview.view->tapArea().center());
        EXPECT_EQ(preview.cameras.enumerations, 0);
    }
}

// The tap targets of each size start the camera and stop it again, restarting the same capture.
TEST(CameraMirrorWidget, TapsStartAndStop)
{
    // The large size is listed twice because both its preview area and its button start the
    // camera.
    const struct {
        WidgetSize size;
        bool useTapArea; // else the start button
    } cases[] = {{WidgetSize::small, true}, {WidgetSize::wide, false}, {WidgetSize::large, true},
                 {WidgetSize::large, false}};
    for (const auto& c : cases) {
        Tile tile(c.size);
        // Asks the view again at each call, since its rectangles may change with its state.
        auto target = [&] { return c.useTapArea ? tile.view->tapArea() : tile.view->startButtonRect(); };
        // Small tile: the gap between the symbol and the label counts too.
        const QPointF first = c.size == WidgetSize::small ? QPointF(target().center().x(), target().top() + 18)
                                                          : target().center();
        click(tile.view.get(), first);
        // An assertion that ends the test here, because the lines below use the capture that a
        // successful start leaves behind.
        ASSERT_TRUE(tile.view->isLive()) << int(c.size);
        EXPECT_TRUE(tile.capture()->running);
        EXPECT_TRUE(tile.view->showPreview());
        EXPECT_EQ(tile.view->startSymbol(), QStringLiteral("stop.fill"));
        if (c.size != WidgetSize::small) {
            EXPECT_FALSE(tile.view->mirrorButtonRect().isEmpty());
        }
        if (c.size == WidgetSize::wide) {
            EXPECT_EQ(tile.view->statusText(), QStringLiteral("Camera active"));
        }

        // Stop: the small tile by a tap on the preview, the others by the stop button.
        click(tile.view.get(), c.size == WidgetSize::small ? tile.view->tapArea().center()
                                                           : tile.view->startButtonRect().center());
        EXPECT_FALSE(tile.view->camera()->isActive());
        EXPECT_FALSE(tile.capture()->running);
        // An empty rectangle is how the view says that the mirror button is not on offer.
        EXPECT_TRUE(tile.view->mirrorButtonRect().isEmpty());
        EXPECT_EQ(tile.view->statusText(), QStringLiteral("Tap to preview"));

        click(tile.view.get(), c.size == WidgetSize::small ? tile.view->tapArea().center()
                                                           : tile.view->startButtonRect().center());
        EXPECT_TRUE(tile.view->isLive());
        // Start, stop, start gives two starts on one opened capture: the second start reuses the
        // first capture instead of opening the device again.
        EXPECT_EQ(tile.cameras.opened.size(), 1u);
        EXPECT_EQ(tile.capture()->starts, 2);
    }
}

TEST(CameraMirrorWidget, MirrorButtonFlipsThePicture)
{
    Tile tile(WidgetSize::large);
    click(tile.view.get(), tile.view->startButtonRect().center());
    ASSERT_TRUE(tile.view->isLive());
    const QString filled = QStringLiteral("arrow.left.and.right.righttriangle.left.righttriangle.right.fill");
    EXPECT_EQ(tile.view->mirrorSymbol(), filled);

    // A frame red on the left shows red on the right of the preview while mirrored.
    tile.capture()->deliverFrame(Qt::red, Qt::blue);
    CameraPreview* preview = tile.view->preview();
    ASSERT_NE(preview, nullptr);
    preview->setAppearance(1, 0.8);
    // Renders the preview and samples it at three quarters of its width and half its height, well
    // inside the right half. The transparent fill means that a preview which paints nothing gives
    // red 0 and blue 0 and fails both checks.
    auto rightSide = [&] {
        QImage image(preview->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        preview->render(&painter);
        painter.end();
        return image.pixelColor(image.width() * 3 / 4, image.height() / 2);
    };
    EXPECT_GT(rightSide().red(), 200);
    click(tile.view.get(), tile.view->mirrorButtonRect().center());
    // chopped(5) removes ".fill", so the plain symbol stands for the mirror being off.
    EXPECT_EQ(tile.view->mirrorSymbol(), filled.chopped(5));
    EXPECT_GT(rightSide().blue(), 200);

    // The choice holds across stop and start while the tile lives.
    click(tile.view.get(), tile.view->startButtonRect().center());
    click(tile.view.get(), tile.view->startButtonRect().center());
    EXPECT_FALSE(tile.view->camera()->isMirrored());
}

// Leaving the screen stops the capture, and so does destroying the tile.
TEST(CameraMirrorWidget, DisappearingStopsTheCamera)
{
    Tile tile(WidgetSize::small);
    click(tile.view.get(), tile.view->tapArea().center());
    // A QPointer turns null when the capture is destroyed, which lets the test look at it after
    // the tile is gone.
    QPointer<FakeCameraCapture> capture = tile.capture();
    ASSERT_TRUE(capture->running);
    tile.view->hide();
    EXPECT_FALSE(capture->running);
    EXPECT_FALSE(tile.view->camera()->isActive());

    tile.view->show();
    EXPECT_FALSE(tile.view->camera()->isActive()); // showing again does not restart it
    click(tile.view.get(), tile.view->tapArea().center());
    ASSERT_TRUE(capture->running);
    // This one stop came from hide(); the capture is running again now, so destroying the view has
    // to add the second.
    EXPECT_EQ(tile.cameras.stopsTotal, 1);
    tile.view.reset();
    EXPECT_TRUE(capture.isNull()); // the capture went with the tile, stopped first
    EXPECT_EQ(tile.cameras.stopsTotal, 2);
}

// Without a camera the tile stays off; taps keep trying and nothing breaks.
TEST(CameraMirrorWidget, NoCameraStaysOff)
{
    Tile tile(WidgetSize::large, false);
    for (int i = 0; i < 2; ++i) {
        click(tile.view.get(), tile.view->startButtonRect().center());
        EXPECT_FALSE(tile.view->camera()->isActive());
        EXPECT_FALSE(tile.view->isLive());
        EXPECT_EQ(tile.view->startSymbol(), QStringLiteral("play.fill"));
        EXPECT_TRUE(tile.view->mirrorButtonRect().isEmpty());
    }
    // Two clicks give two enumerations, so a failed start is not remembered and a camera plugged
    // in later can be found.
    EXPECT_EQ(tile.cameras.enumerations, 2);
    EXPECT_TRUE(tile.view->showPreview()); // set even by a failed start
}

} // namespace
