#include "Platform/Process/SignalChannel.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <map>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

const int SignalChannel::userOne = SIGUSR1;
const int SignalChannel::userTwo = SIGUSR2;
const int SignalChannel::terminate = SIGTERM;
const int SignalChannel::interrupt = SIGINT;
const int SignalChannel::hangUp = SIGHUP;

namespace {

int g_writeFd = -1;
volatile std::sig_atomic_t g_arrived[256] = {};

struct Channel {
    int readFd = -1;
    QSocketNotifier* notifier = nullptr;
    std::map<int, std::function<void()>> actions; // the one action of each installed signal
};

Channel& channel()
{
    static Channel c;
    return c;
}

extern "C" void forwardSignal(int signalNumber)
{
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    g_arrived[byte] = 1;
    if (g_writeFd >= 0)
        (void)!::write(g_writeFd, &byte, 1);
    errno = saved;
}

void drain()
{
    Channel& c = channel();
    unsigned char buffer[64];
    std::vector<int> received;
    for (;;) {
        const ssize_t n = ::read(c.readFd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i)
            received.push_back(buffer[i]);
    }
    // Every signal runs its action, in the order the signals arrived.
    for (int sig : received) {
        const auto it = c.actions.find(sig);
        if (it != c.actions.end())
            QMetaObject::invokeMethod(QCoreApplication::instance(), it->second, Qt::QueuedConnection);
    }
}

bool ensureChannel()
{
    Channel& c = channel();
    if (c.notifier)
        return true;
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    g_writeFd = fds[0];
    c.readFd = fds[1];
    c.notifier = new QSocketNotifier(c.readFd, QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(c.notifier, &QSocketNotifier::activated, [] { drain(); });
    return true;
}

} // namespace

bool SignalChannel::install(int signalNumber, std::function<void()> action)
{
    if (!ensureChannel())
        return false;
    struct sigaction sa{};
    sa.sa_handler = forwardSignal;
    // No other signal interrupts the handler: one that came while it ran would otherwise write
    // its byte first. Signals pending at the same moment are then handled one after the other,
    // the lowest number first (the kernel's order).
    sigfillset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (signalNumber <= 0 || signalNumber > 255 || ::sigaction(signalNumber, &sa, nullptr) != 0)
        return false;
    channel().actions.insert_or_assign(signalNumber, std::move(action));
    return true;
}

bool SignalChannel::arrived(int signalNumber)
{
    return signalNumber > 0 && signalNumber <= 255 && g_arrived[signalNumber] != 0;
}

qint64 SignalChannel::processId()
{
    return qint64(::getpid());
}
