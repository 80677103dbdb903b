/*
 * Runs installIfEnabled with signals that cannot be caught, with ones that can, and switched off,
 * and compares its result with what it logs.
 */
#include "Debug/DebugSignalControls.h"

#include "Platform/Process/Environment.h"
#include "Platform/Core/Log.h"

#include <csignal>
#include <gtest/gtest.h>

// The ready line appears only when both controls are in place.
TEST(DebugSignalControls, ReadyLineOnlyWhenInstalled)
{
    const Environment environment;
    LogCapture cap;
    EXPECT_FALSE(DebugSignalControls::installIfEnabled(true, nullptr, environment, SIGKILL, SIGSTOP)); // cannot be caught
    EXPECT_TRUE(cap.messages().filter("Debug signal controls ready").isEmpty());
    EXPECT_FALSE(cap.messages().filter("could not be installed").isEmpty());

    // Without clearing, lines of the run before would be counted in this one.
    cap.clear();
    EXPECT_TRUE(DebugSignalControls::installIfEnabled(true, nullptr, environment, SIGRTMIN + 5, SIGRTMIN + 6));
    EXPECT_EQ(cap.messages().filter("Debug signal controls ready").size(), 1);

    cap.clear();
    // The signals are the ones that just worked, so only the first argument can make this fail,
    // and it must do so silently.
    EXPECT_FALSE(DebugSignalControls::installIfEnabled(false, nullptr, environment, SIGRTMIN + 5, SIGRTMIN + 6));
    EXPECT_TRUE(cap.messages().isEmpty());
    ::signal(SIGRTMIN + 5, SIG_IGN);
    ::signal(SIGRTMIN + 6, SIG_IGN);
}
