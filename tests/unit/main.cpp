#include "Platform/Media/CaptureBackend.h"
#include "Platform/Process/MemoryRelease.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>
#include <optional>
#include <unistd.h>

namespace {

// Notes the order's seed of the first iteration that failed: with --gtest_repeat each iteration
// shuffles with a seed of its own, and the one left at the end is the last iteration's.
class FailedOrder final : public ::testing::EmptyTestEventListener {
public:
    std::optional<int> seed;
    int iteration = 0;

private:
    void OnTestIterationEnd(const ::testing::UnitTest& unit, int index) override
    {
        if (!seed && unit.Failed()) {
            seed = unit.random_seed();
            iteration = index;
        }
    }
};

// Starts every test from empty kept stores (laid-out texts, pictures, font engines), as a panel
// that stayed closed a while does: what a test counts or draws then never depends on which tests
// ran before it, or in which order.
class EmptyKeptStores final : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { MemoryRelease::forgetKept(); }
};

// Fails a test that ends with a mouse button still down (a press without its release): in the
// tests after it every pointer move would be a drag, and no tooltip would show.
class NoButtonLeftDown final : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        EXPECT_EQ(QGuiApplication::mouseButtons(), Qt::NoButton) << "the test left a mouse button down";
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (const auto failed = TestEnvironment::relaunchIsolated(argv))
        return *failed;
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    auto* failedOrder = new FailedOrder; // owned by the listeners
    ::testing::UnitTest::GetInstance()->listeners().Append(failedOrder);
    ::testing::UnitTest::GetInstance()->listeners().Append(new EmptyKeptStores);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NoButtonLeftDown);
    const int status = RUN_ALL_TESTS();
    TestEnvironment::finish();
    if (status != 0 && GTEST_FLAG_GET(shuffle) && failedOrder->seed) {
        const int seed = *failedOrder->seed;
        std::printf("Iteration %d failed; its tests ran in the order of seed %d: --gtest_shuffle --gtest_random_seed=%d "
                    "repeats it.\n",
                    failedOrder->iteration + 1, seed, seed);
    }
    // See app/main.cpp: a loaded multimedia backend must not see the static teardown.
    if (CaptureBackend::moduleLoaded()) {
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    return status;
}
