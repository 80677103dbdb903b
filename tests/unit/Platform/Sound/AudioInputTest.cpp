#include "Platform/Sound/AudioInput.h"
#include "Platform/Sound/SoundServer.h"
#include "support/PrivateSoundServer.h"

#include <QtCore/qtestsupport_core.h>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// What a capture has handed over so far.
struct CaptureLog {
    QList<QList<float>> blocks;
    int interruptions = 0;
    bool failed = false;
    explicit CaptureLog(AudioCapture& capture)
    {
        QObject::connect(&capture, &AudioCapture::block, [this](const QList<float>& b) { blocks << b; });
        QObject::connect(&capture, &AudioCapture::interrupted, [this] { ++interruptions; });
        QObject::connect(&capture, &AudioCapture::failed, [this] { failed = true; });
    }
    // Waits for three blocks of the sine: 1024 frames each, heard (neither silent nor beyond
    // full scale).
    void expectSine()
    {
        blocks.clear();
        ASSERT_TRUE(QTest::qWaitFor([&] { return blocks.size() >= 3; }, 15000)) << "no blocks from the input";
        for (const auto& b : blocks)
            ASSERT_EQ(b.size(), 1024);
        float peak = 0;
        for (float s : blocks.last())
            peak = std::max(peak, std::abs(s));
        EXPECT_GT(peak, 0.1f);
        EXPECT_LE(peak, 1.0f);
    }
};

} // namespace

TEST(AudioInputTest, BlocksFromTheDefaultInputAgainAfterTheServerRestarts)
{
    PrivateSoundServer server({"module-sine-source source_name=sine frequency=440"});
    if (!server.ready)
        GTEST_SKIP() << "no pulseaudio server to run";
    auto input = AudioInput::system(std::make_shared<SoundServerConnection>(server.address()));
    auto capture = input->start(1024);
    ASSERT_TRUE(capture);
    CaptureLog log(*capture);
    log.expectSine();

    // The server going away interrupts the capture; it keeps the capture, which hears the
    // server again once it is back, twice over.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        server.stop();
        EXPECT_TRUE(QTest::qWaitFor([&] { return log.interruptions >= round; }, 5000));
        ASSERT_TRUE(server.restart());
        log.expectSine();
    }
    EXPECT_FALSE(log.failed);
    capture.reset();
    QTest::qWait(50);
}

TEST(AudioInputTest, AServerWithoutAnInputFailsTheCapture)
{
    PrivateSoundServer server({});
    if (!server.ready)
        GTEST_SKIP() << "no pulseaudio server to run";
    auto capture = AudioInput::system(std::make_shared<SoundServerConnection>(server.address()))->start(1024);
    ASSERT_TRUE(capture);
    CaptureLog log(*capture);
    EXPECT_TRUE(QTest::qWaitFor([&] { return log.failed; }, 5000));
    EXPECT_TRUE(log.blocks.empty());
}
