#include "Platform/Media/CaptureBackend.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (const auto failed = TestEnvironment::relaunchIsolated(argv))
        return *failed;
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    const int status = RUN_ALL_TESTS();
    TestEnvironment::finish();
    if (status != 0 && GTEST_FLAG_GET(shuffle)) {
        const int seed = ::testing::UnitTest::GetInstance()->random_seed();
        std::printf("The tests ran in the order of seed %d: --gtest_shuffle --gtest_random_seed=%d repeats it.\n", seed, seed);
    }
    // See app/main.cpp: a loaded multimedia backend must not see the static teardown.
    if (CaptureBackend::moduleLoaded()) {
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    return status;
}
