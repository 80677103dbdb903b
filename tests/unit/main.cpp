#include "Platform/AudioInput.h"
#include "Platform/WebClient.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestEnvironment::prepare();
    QApplication app(argc, argv);
    WebClient::setHelperPath(QStringLiteral(RIDGELARK_FETCH_HELPER));
    const int status = RUN_ALL_TESTS();
    // See app/main.cpp: a loaded audio backend must not see the static teardown.
    if (AudioInput::backendLoaded()) {
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    return status;
}
