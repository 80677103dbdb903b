/*
 * When the switch is on, lets two signals expand and collapse the panel, and can start the timer
 * at launch. The handlers keep the raw controller pointer, so the controller must outlive them.
 * The timer variable is read only after both handlers are installed.
 */
#include "Debug/DebugSignalControls.h"

#include "Notch/NotchController.h"
#include "Platform/Process/Environment.h"
#include "Platform/Core/Log.h"
#include "Services/Time/TimerStore.h"

bool DebugSignalControls::installIfEnabled(bool enabled, NotchController* controller,
                                           const Environment& environment, int expandSignal, int collapseSignal)
{
    if (!enabled)
        return false;
    const bool expand = SignalChannel::install(expandSignal, [controller] { controller->setExpanded(true); });
    const bool collapse = SignalChannel::install(collapseSignal, [controller] { controller->setExpanded(false); });
    if (!expand || !collapse) {
        appLog().error(QStringLiteral("Debug signal controls could not be installed"));
        return false;
    }
    trace(QStringLiteral("Debug signal controls ready (pid=%1, SIGUSR1=expand, SIGUSR2=collapse)").arg(SignalChannel::processId()));
    // RIDGELARK_DEBUG_TIMER_MINUTES=n starts the kitchen timer for n whole minutes (1…1440) at
    // launch, so a check can watch a run end while the panel stays collapsed.
    bool ok = false;
    // Base 0 follows C prefixes: "0x10" gives 16 and "010" gives 8. Empty or non-numeric text
    // leaves ok false, so no timer starts.
    const int minutes = environment.value(QStringLiteral("RIDGELARK_DEBUG_TIMER_MINUTES")).trimmed().toInt(&ok, 0);
    if (ok && minutes >= 1 && minutes <= 1440 && controller->timer()) {
        controller->timer()->start(minutes);
        trace(QStringLiteral("Debug timer started for %1 min, ends %2")
                  .arg(minutes)
                  .arg(controller->timer()->endDateValue().toString(Qt::ISODate)));
    }
    // The result speaks for the signals alone: a rejected timer value still returns true.
    return true;
}
