#pragma once
#include <csignal>
#include <functional>

class NotchController;

// While the debug flag is on, SIGUSR1 expands and SIGUSR2 collapses the panel. The signal handler
// only writes the signal number to a socket pair; the main loop reads it and runs the actions in a
// later turn, one signal after the other in the order they arrived, so no program code runs inside
// the asynchronous handler. (The kernel itself merges a signal sent again while it is still
// pending.)
struct DebugSignalControls {
    // When `enabled` (the diagnostics switch, DebugFlags), installs the two controls and
    // traces "Debug signal controls ready …" when both are in place. Returns whether they are.
    static bool installIfEnabled(bool enabled, NotchController* controller, int expandSignal = SIGUSR1,
                                 int collapseSignal = SIGUSR2);
    // Installs `action` for `signalNumber` in place of any action installed for it before; the
    // action runs on the main thread. False when the signal cannot be caught. Serves the signals that end the program too, debug flag or not.
    static bool install(int signalNumber, std::function<void()> action);
};
