#include "Platform/Process/SignalChannel.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <csignal>
#include <pthread.h>
#include <gtest/gtest.h>
#include <vector>

namespace {
void runEventsUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCoreApplication::processEvents();
}
} // namespace

// Signals of a burst run their actions one by one on the event loop in the order they came, even
// when the main loop reads them all in one go.
TEST(SignalChannel, BurstRunsOnTheEventLoopInTheOrderReceived)
{
    const int a = SIGRTMIN + 3;
    const int b = SIGRTMIN + 4;
    std::vector<char> ran;
    ASSERT_TRUE(SignalChannel::install(a, [&] { ran.push_back('a'); }));
    ASSERT_TRUE(SignalChannel::install(b, [&] { ran.push_back('b'); }));

    const std::vector<char> sent = {'b', 'a', 'b', 'b', 'a'};
    for (char s : sent)
        ::raise(s == 'a' ? a : b); // each handler runs before raise returns: all wait in the channel
    EXPECT_TRUE(ran.empty()) << "an action ran inside the signal handler";
    runEventsUntil([&] { return ran.size() >= sent.size(); });
    EXPECT_EQ(ran, sent);

    ::signal(a, SIG_IGN);
    ::signal(b, SIG_IGN);
}

// Signals pending at the same moment (sent while the process could not take them) are taken one
// after the other: the first one's handler is not interrupted by the second's, which would write
// its byte first and reverse them.
TEST(SignalChannel, SignalsPendingTogetherRunInTheKernelsOrder)
{
    const int first = SIGRTMIN + 5;
    const int second = SIGRTMIN + 6;
    std::vector<char> ran;
    ASSERT_TRUE(SignalChannel::install(first, [&] { ran.push_back('1'); }));
    ASSERT_TRUE(SignalChannel::install(second, [&] { ran.push_back('2'); }));
    sigset_t both;
    sigemptyset(&both);
    sigaddset(&both, first);
    sigaddset(&both, second);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &both, nullptr), 0);
    ::raise(first);
    ::raise(second);
    ASSERT_EQ(::pthread_sigmask(SIG_UNBLOCK, &both, nullptr), 0);
    runEventsUntil([&] { return ran.size() >= 2; });
    EXPECT_EQ(ran, (std::vector<char>{'1', '2'}));
    ::signal(first, SIG_IGN);
    ::signal(second, SIG_IGN);
}

// A signal has one action: installing again replaces the earlier one, whose captures may be gone.
TEST(SignalChannel, InstallingAgainReplacesTheAction)
{
    const int sig = SIGRTMIN + 7;
    std::vector<char> ran;
    ASSERT_TRUE(SignalChannel::install(sig, [&] { ran.push_back('o'); }));
    ASSERT_TRUE(SignalChannel::install(sig, [&] { ran.push_back('n'); }));
    ::raise(sig);
    runEventsUntil([&] { return !ran.empty(); });
    EXPECT_EQ(ran, std::vector<char>{'n'});
    ::signal(sig, SIG_IGN);
}

TEST(SignalChannel, SignalsThatCannotBeCaughtAreRefused)
{
    EXPECT_FALSE(SignalChannel::install(SIGKILL, [] {}));
    EXPECT_FALSE(SignalChannel::install(SIGSTOP, [] {}));
    EXPECT_FALSE(SignalChannel::install(0, [] {}));
}
