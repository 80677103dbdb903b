#pragma once
#include <functional>

class NotchController;

// While the debug flag is on, SIGUSR1 expands and SIGUSR2 collapses the panel. The signal handler
// only writes the signal number to a socket pair; the main loop reads it and runs the action in a
// later turn, so no program code runs inside the asynchronous handler and bursts may merge.
struct DebugSignalControls {
    static void installIfEnabled(NotchController* controller);
    // Installs `action` for `signalNumber`; the action runs on the main thread.
    static void install(int signalNumber, std::function<void()> action);
};
