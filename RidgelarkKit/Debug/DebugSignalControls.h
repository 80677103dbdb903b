#pragma once
#include "Platform/Process/SignalChannel.h"

class Environment;
class NotchController;

// While the debug flag is on, SIGUSR1 expands and SIGUSR2 collapses the panel. The signals reach
// the main loop through the SignalChannel, one after the other in the order they arrived.
struct DebugSignalControls {
    // When `enabled` (the diagnostics switch, DebugFlags), installs the two controls and
    // traces "Debug signal controls ready …" when both are in place. Returns whether they are.
    // RIDGELARK_DEBUG_TIMER_MINUTES in `environment` starts the kitchen timer at once.
    static bool installIfEnabled(bool enabled, NotchController* controller, const Environment& environment,
                                 int expandSignal = SignalChannel::userOne,
                                 int collapseSignal = SignalChannel::userTwo);
};
