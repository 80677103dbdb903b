#include "Debug/DebugSignalControls.h"

#include "Notch/NotchController.h"
#include "Platform/Log.h"
#include "Services/Time/TimerStore.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <map>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

int g_writeFd = -1;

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

bool DebugSignalControls::install(int signalNumber, std::function<void()> action)
{
    if (!ensureChannel())
        return false;
    struct sigaction sa{};
    sa.sa_handler = forwardSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    if (signalNumber <= 0 || signalNumber > 255 || ::sigaction(signalNumber, &sa, nullptr) != 0)
        return false;
    // A signal has one action, as it has one handler: installing again replaces the earlier action,
    // which may refer to an object that is gone by now.
    channel().actions.insert_or_assign(signalNumber, std::move(action));
    return true;
}

bool DebugSignalControls::installIfEnabled(bool enabled, NotchController* controller, int expandSignal,
                                           int collapseSignal)
{
    if (!enabled)
        return false;
    const bool expand = install(expandSignal, [controller] { controller->setExpanded(true); });
    const bool collapse = install(collapseSignal, [controller] { controller->setExpanded(false); });
    if (!expand || !collapse) {
        appLog().error(QStringLiteral("Debug signal controls could not be installed"));
        return false;
    }
    trace(QStringLiteral("Debug signal controls ready (pid=%1, SIGUSR1=expand, SIGUSR2=collapse)").arg(::getpid()));
    // RIDGELARK_DEBUG_TIMER_MINUTES=n starts the kitchen timer for n whole minutes (1…1440) at
    // launch, so a check can watch a run end while the panel stays collapsed.
    bool ok = false;
    const int minutes = qEnvironmentVariableIntValue("RIDGELARK_DEBUG_TIMER_MINUTES", &ok);
    if (ok && minutes >= 1 && minutes <= 1440 && controller->timer()) {
        controller->timer()->start(minutes);
        trace(QStringLiteral("Debug timer started for %1 min, ends %2")
                  .arg(minutes)
                  .arg(controller->timer()->endDateValue().toString(Qt::ISODate)));
    }
    return true;
}
