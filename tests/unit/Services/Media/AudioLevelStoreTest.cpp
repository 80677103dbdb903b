#include "Platform/Files/UserDefaults.h"
#include "Services/Media/AudioLevelStore.h"
#include "support/AudioFakes.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>

namespace {

QList<float> sine(float amplitude, int frames = 1024)
{
    QList<float> s(frames);
    for (int i = 0; i < frames; ++i)
        s[i] = amplitude * std::sin(2.0f * float(M_PI) * float(i) / 64.0f);
    return s;
}

QList<float> constant(float value, int frames = 1024) { return QList<float>(frames, value); }

struct StoreFixture {
    ScopedDefaults defaults;
    std::shared_ptr<FakeAudioInput> input = std::make_shared<FakeAudioInput>();
    std::unique_ptr<AudioLevelStore> store = std::make_unique<AudioLevelStore>(defaults.defaults(), input);
    const int a = 0, b = 0; // two tiles
};

} // namespace

TEST(AudioLevelStoreTest, LevelIsTheScaledRootMeanSquareCappedAtOne)
{
    const struct {
        const char* name;
        QList<float> samples;
        double level;
    } rows[] = {
        {"silence", constant(0), 0},
        {"no frames", {}, 0},
        {"full-scale sine", sine(1), 1},
        {"rms 0.05", constant(0.05f), 0.7},
        {"negative samples count alike", constant(-0.05f), 0.7},
        {"rms 1/14 already full", constant(1.0f / 14), 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(AudioLevelStore::level(std::span<const float>(row.samples.constData(), row.samples.size())),
                    row.level, 1e-5);
    }
}

TEST(AudioLevelStoreTest, ConsentStartsCaptureAndHoldsAcrossLaunches)
{
    StoreFixture f;
    EXPECT_EQ(f.store->authorizationStatus(), AudioLevelStore::Authorization::notDetermined);
    EXPECT_FALSE(f.store->authorized());
    f.store->startIfAuthorized(&f.a);
    EXPECT_FALSE(f.store->running());
    EXPECT_EQ(f.input->starts, 0); // nothing opens before the user agrees

    f.store->requestAndStart();
    EXPECT_TRUE(f.store->authorized());
    EXPECT_TRUE(f.store->running());
    EXPECT_EQ(f.input->lastFrames, 1024);
    // Twenty blocks: the newest fourteen stay, newest last.
    for (int i = 1; i <= 20; ++i)
        f.input->capture->send(constant(0.001f * float(i)));
    ASSERT_EQ(f.store->levels().size(), 14);
    EXPECT_NEAR(f.store->levels().first(), 0.014 * 7, 1e-5);
    EXPECT_NEAR(f.store->levels().last(), 0.014 * 20, 1e-5);
    // Asking again while running opens nothing more.
    f.store->startIfAuthorized(&f.a);
    EXPECT_EQ(f.input->starts, 1);

    f.store->stop(&f.a);
    EXPECT_FALSE(f.store->running());
    EXPECT_FALSE(f.input->capture); // released
    EXPECT_EQ(f.store->levels(), QList<double>(14, 0.0));

    // The next launch remembers the consent: the tile starts without a button.
    AudioLevelStore next(f.defaults.defaults(), f.input);
    EXPECT_TRUE(next.authorized());
    next.startIfAuthorized(&f.a);
    EXPECT_TRUE(next.running());
    next.stop(&f.a);
}

TEST(AudioLevelStoreTest, CaptureRunsWhileAnyTileIsAClient)
{
    StoreFixture f;
    f.defaults.defaults().setBool(AudioLevelStore::kConsentKey, true);
    f.store->startIfAuthorized(&f.a);
    f.store->startIfAuthorized(&f.b);
    EXPECT_EQ(f.input->starts, 1);
    f.input->capture->send(constant(0.05f));

    f.store->stop(&f.a); // one tile removed: the other keeps measuring
    EXPECT_TRUE(f.store->running());
    EXPECT_NEAR(f.store->levels().last(), 0.7, 1e-5);
    f.store->stop(&f.a); // the same tile twice changes nothing
    EXPECT_TRUE(f.store->running());
    f.store->stop(&f.b);
    EXPECT_FALSE(f.store->running());

    // Stopping while idle leaves the levels alone.
    f.store->stop(&f.b);
    EXPECT_EQ(f.store->levels(), QList<double>(14, 0.0));
}

TEST(AudioLevelStoreTest, AFailedOpenIsDeniedUntilTheNextTapWhichTriesAFreshDevice)
{
    StoreFixture f;
    f.input->available = false;
    f.store->startIfAuthorized(&f.a);
    f.store->requestAndStart();
    EXPECT_FALSE(f.store->running());
    EXPECT_FALSE(f.store->authorized());
    EXPECT_EQ(f.store->authorizationStatus(), AudioLevelStore::Authorization::denied);

    // The tile coming back does not try again on its own…
    f.store->stop(&f.a);
    f.store->startIfAuthorized(&f.a);
    EXPECT_EQ(f.input->starts, 1);
    // …the button does, and a device that is there now is opened.
    f.input->available = true;
    f.store->requestAndStart();
    EXPECT_TRUE(f.store->running());
    EXPECT_EQ(f.input->starts, 2);

    // A capture that dies on its own is released whole; the next tap starts a new one.
    f.input->capture->send(constant(0.05f));
    f.input->capture->fail();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(f.store->running());
    EXPECT_FALSE(f.input->capture);
    EXPECT_EQ(f.store->levels(), QList<double>(14, 0.0));
    f.store->requestAndStart();
    EXPECT_TRUE(f.store->running());
    EXPECT_EQ(f.input->starts, 3);
    f.store->stop(&f.a);
}

TEST(AudioLevelStoreTest, TheSoundServerGoingAwayRestsTheTileUntilItIsBack)
{
    StoreFixture f;
    f.defaults.defaults().setBool(AudioLevelStore::kConsentKey, true);
    f.store->startIfAuthorized(&f.a);
    f.input->capture->send(constant(0.05f));
    ASSERT_TRUE(f.store->running());

    f.input->capture->interrupt();
    EXPECT_FALSE(f.store->running());
    EXPECT_TRUE(f.store->authorized()); // not a refusal: nothing for the user to do
    EXPECT_EQ(f.store->levels(), QList<double>(14, 0.0));
    // The capture waits for the server; asking again opens nothing more.
    ASSERT_TRUE(f.input->capture);
    f.store->requestAndStart();
    f.store->startIfAuthorized(&f.b);
    EXPECT_EQ(f.input->starts, 1);

    // The server back: the same capture's blocks measure again.
    f.input->capture->send(constant(0.05f));
    EXPECT_TRUE(f.store->running());
    EXPECT_NEAR(f.store->levels().last(), 0.7, 1e-5);

    // The tiles leaving release a capture that waits, too.
    f.input->capture->interrupt();
    f.store->stop(&f.a);
    f.store->stop(&f.b);
    EXPECT_FALSE(f.input->capture);
}
