/*
 * Captures a generated sine from a private PulseAudio server and checks block size, signal level
 * and the failure signal once that server stops.
 */
#include "Platform/AudioInput.h"
#include "support/PrivateSoundServer.h"

#include <QtCore/qtestsupport_core.h>
#include <cmath>
#include <gtest/gtest.h>

TEST(AudioInputTest, BlocksFromTheDefaultInputUntilTheServerGoesAway)
{
    PrivateSoundServer server({"module-null-sink sink_name=out", "module-sine-source source_name=sine frequency=440"});
    if (!server.ready)
        GTEST_SKIP() << "no pulseaudio server to run";
    ASSERT_TRUE(server.ctl({"set-default-source", "sine"}));
    // Set before the input is created, so that the capture connects to the private server.
    ScopedPulseServerAddress address(("unix:" + server.socket).toUtf8());
    auto input = AudioInput::system();
    auto capture = input->start(1024);
    ASSERT_TRUE(capture) << "no input through the private server";
    QList<QList<float>> blocks;
    bool failed = false;
    QObject::connect(capture.get(), &AudioCapture::block, [&](const QList<float>& b) { blocks << b; });
    QObject::connect(capture.get(), &AudioCapture::failed, [&] { failed = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return blocks.size() >= 3; }, 5000));
    // Each block holds as many samples as start() was asked for.
    for (const auto& b : blocks)
        ASSERT_EQ(b.size(), 1024);
    // The sine is heard: its samples are neither silent nor beyond full scale.
    float peak = 0;
    for (float s : blocks.last())
        peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.1f);
    EXPECT_LE(peak, 1.0f);

    // The server going away ends the capture; releasing it afterwards is safe.
    server.stop();
    EXPECT_TRUE(QTest::qWaitFor([&] { return failed; }, 5000));
    // Both lambdas refer to blocks and failed, which are declared after capture and so destroyed
    // before it; releasing it here ends those connections first. The wait then runs the event loop
    // for anything still pending.
    capture.reset();
    QTest::qWait(50);
}
