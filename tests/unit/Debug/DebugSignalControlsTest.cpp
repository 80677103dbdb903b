#include "Debug/DebugSignalControls.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <vector>

// Signals of a burst run their actions one by one in the order they came, even when the main loop
// reads them all in one go.
TEST(DebugSignalControls, BurstRunsInTheOrderReceived)
{
    const int a = SIGRTMIN + 3;
    const int b = SIGRTMIN + 4;
    std::vector<char> ran;
    ASSERT_TRUE(DebugSignalControls::install(a, [&] { ran.push_back('a'); }));
    ASSERT_TRUE(DebugSignalControls::install(b, [&] { ran.push_back('b'); }));

    const std::vector<char> sent = {'b', 'a', 'b', 'b', 'a'};
    for (char s : sent)
        ::raise(s == 'a' ? a : b); // each handler runs before raise returns: all wait in the channel
    const QDeadlineTimer deadline(5000);
    while (ran.size() < sent.size() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, sent);

    ::signal(a, SIG_IGN);
    ::signal(b, SIG_IGN);
}

// A signal has one action: installing again replaces the earlier one, whose captures may be gone.
TEST(DebugSignalControls, InstallingAgainReplacesTheAction)
{
    const int sig = SIGRTMIN + 7;
    std::vector<char> ran;
    ASSERT_TRUE(DebugSignalControls::install(sig, [&] { ran.push_back('o'); }));
    ASSERT_TRUE(DebugSignalControls::install(sig, [&] { ran.push_back('n'); }));
    ::raise(sig);
    const QDeadlineTimer deadline(5000);
    while (ran.empty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, std::vector<char>{'n'});
    ::signal(sig, SIG_IGN);
}

// The ready line appears only when both controls are in place.
TEST(DebugSignalControls, ReadyLineOnlyWhenInstalled)
{
    LogCapture cap;
    EXPECT_FALSE(DebugSignalControls::installIfEnabled(true, nullptr, SIGKILL, SIGSTOP)); // cannot be caught
    EXPECT_TRUE(cap.messages().filter("Debug signal controls ready").isEmpty());
    EXPECT_FALSE(cap.messages().filter("could not be installed").isEmpty());

    cap.clear();
    EXPECT_TRUE(DebugSignalControls::installIfEnabled(true, nullptr, SIGRTMIN + 5, SIGRTMIN + 6));
    EXPECT_EQ(cap.messages().filter("Debug signal controls ready").size(), 1);

    cap.clear();
    EXPECT_FALSE(DebugSignalControls::installIfEnabled(false, nullptr, SIGRTMIN + 5, SIGRTMIN + 6));
    EXPECT_TRUE(cap.messages().isEmpty());
    ::signal(SIGRTMIN + 5, SIG_IGN);
    ::signal(SIGRTMIN + 6, SIG_IGN);
}
