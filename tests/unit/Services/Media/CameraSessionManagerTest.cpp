#include "Services/Media/CameraSessionManager.h"

#include "support/FakeCamera.h"

#include <gtest/gtest.h>

namespace {

// Counts the emissions of a signal.
struct Count {
    int n = 0;
    template <typename Sender, typename Signal>
    Count(Sender* sender, Signal signal)
    {
        connection = QObject::connect(sender, signal, [this] { ++n; });
    }
    ~Count() { QObject::disconnect(connection); }
    QMetaObject::Connection connection;
    int count() const { return n; }
};

using P = CameraPosition;

TEST(CameraSessionManager, NewManagerIsIdleAndMirrored)
{
    FakeCameraSystem cameras;
    cameras.devices = {FakeCameraSystem::device("front", P::front)};
    CameraSessionManager manager(&cameras);
    EXPECT_FALSE(manager.isActive());
    EXPECT_TRUE(manager.isMirrored());
    EXPECT_EQ(manager.session(), nullptr);
    EXPECT_EQ(manager.previewLayer(), nullptr);
    EXPECT_EQ(cameras.enumerations, 0); // nothing is looked up before the first start
}

// Which device a first start opens, or none.
TEST(CameraSessionManager, ChoosesFrontElseDefault)
{
    const struct {
        const char* name;
        std::vector<CameraDevice> devices;
        const char* opened; // nullptr: nothing opened
    } cases[] = {
        {"front wins over the default",
         {FakeCameraSystem::device("usb", P::unspecified, true), FakeCameraSystem::device("face", P::front)},
         "face"},
        {"default without a front camera",
         {FakeCameraSystem::device("back", P::back), FakeCameraSystem::device("usb", P::unspecified, true)},
         "usb"},
        {"no front and no default", {FakeCameraSystem::device("back", P::back)}, nullptr},
        {"no camera", {}, nullptr},
    };
    for (const auto& c : cases) {
        FakeCameraSystem cameras;
        cameras.devices = c.devices;
        CameraSessionManager manager(&cameras);
        manager.start();
        if (!c.opened) {
            EXPECT_FALSE(manager.isActive()) << c.name;
            EXPECT_EQ(manager.session(), nullptr) << c.name;
            EXPECT_EQ(manager.previewLayer(), nullptr) << c.name;
            continue;
        }
        ASSERT_NE(cameras.lastCapture(), nullptr) << c.name;
        EXPECT_EQ(cameras.lastCapture()->device.id, c.opened) << c.name;
        EXPECT_TRUE(cameras.lastCapture()->running) << c.name;
        EXPECT_TRUE(manager.isActive()) << c.name;
    }
}

// Without a usable camera every start tries again and changes nothing; no manager at all is the same.
TEST(CameraSessionManager, FailedStartsStayIdleAndRetry)
{
    FakeCameraSystem cameras;
    cameras.devices = {FakeCameraSystem::device("front", P::front)};
    cameras.failToOpen = true;
    CameraSessionManager manager(&cameras);
    Count active(&manager, &CameraSessionManager::isActiveChanged);
    manager.start();
    manager.start();
    EXPECT_EQ(cameras.enumerations, 2);
    EXPECT_FALSE(manager.isActive());
    EXPECT_EQ(manager.session(), nullptr);
    EXPECT_EQ(active.count(), 0);

    cameras.failToOpen = false; // the camera became usable
    manager.start();
    EXPECT_TRUE(manager.isActive());

    CameraSessionManager without(nullptr);
    without.start();
    without.stop();
    without.toggleMirror();
    EXPECT_FALSE(without.isActive());
}

// Stop keeps the capture and its layer; the next start only restarts them.
TEST(CameraSessionManager, RestartReusesTheSession)
{
    FakeCameraSystem cameras;
    cameras.devices = {FakeCameraSystem::device("front", P::front)};
    CameraSessionManager manager(&cameras);
    manager.start();
    CameraCapture* session = manager.session();
    CameraPreviewLayer* layer = manager.previewLayer();
    FakeCameraCapture* capture = cameras.lastCapture();
    capture->deliverFrame();
    EXPECT_FALSE(layer->frame().isNull());

    manager.stop();
    EXPECT_FALSE(manager.isActive());
    EXPECT_FALSE(capture->running);

    manager.toggleMirror();
    manager.start();
    EXPECT_TRUE(layer->frame().isNull()); // a restart shows no picture of the last run
    EXPECT_TRUE(manager.isActive());
    EXPECT_EQ(manager.session(), session);
    EXPECT_EQ(manager.previewLayer(), layer);
    EXPECT_EQ(cameras.opened.size(), 1u);
    EXPECT_EQ(capture->starts, 2);
    EXPECT_FALSE(layer->showsMirrored()); // the mirroring last applied, not applied again
    capture->deliverFrame();
    EXPECT_FALSE(layer->frame().isNull());
}

TEST(CameraSessionManager, MirrorToggles)
{
    // Before the first start only the flag flips; left off, the layer keeps its automatic
    // mirroring, which mirrors a front camera by itself.
    {
        FakeCameraSystem cameras;
        cameras.devices = {FakeCameraSystem::device("front", P::front)};
        CameraSessionManager manager(&cameras);
        Count mirrored(&manager, &CameraSessionManager::isMirroredChanged);
        manager.toggleMirror();
        EXPECT_FALSE(manager.isMirrored());
        EXPECT_EQ(mirrored.count(), 1);
        manager.start();
        EXPECT_TRUE(manager.previewLayer()->automaticallyAdjustsMirroring());
        EXPECT_TRUE(manager.previewLayer()->showsMirrored());
    }
    // The same with a camera of no known position: not mirrored.
    {
        FakeCameraSystem cameras;
        cameras.devices = {FakeCameraSystem::device("usb", P::unspecified, true)};
        CameraSessionManager manager(&cameras);
        manager.toggleMirror();
        manager.start();
        EXPECT_FALSE(manager.previewLayer()->showsMirrored());
    }
    // Mirrored at the start; two toggles while running restore it.
    {
        FakeCameraSystem cameras;
        cameras.devices = {FakeCameraSystem::device("usb", P::unspecified, true)};
        CameraSessionManager manager(&cameras);
        manager.start();
        CameraPreviewLayer* layer = manager.previewLayer();
        EXPECT_FALSE(layer->automaticallyAdjustsMirroring());
        EXPECT_TRUE(layer->showsMirrored());
        Count repaint(layer, &CameraPreviewLayer::changed);
        manager.toggleMirror();
        EXPECT_FALSE(layer->showsMirrored());
        manager.toggleMirror();
        EXPECT_TRUE(layer->showsMirrored());
        EXPECT_TRUE(manager.isMirrored());
        EXPECT_EQ(repaint.count(), 2);
    }
}

} // namespace
