#pragma once
#include <QByteArray>

// Diagnostics switch: on when RIDGELARK_DEBUG_SIGNALS is exactly "1". The program reads the
// variable where it starts and hands the switch on.
struct DebugFlags {
    static constexpr const char* kVariable = "RIDGELARK_DEBUG_SIGNALS";
    // The switch of the detail lines that checks and the benchmark wait for, beyond the trace's
    // own lines: "Panel frame settled" once the panel's frame stops moving, and "Page shown n/m"
    // for every change of the page shown, whatever made it. On when exactly "1"; read and handed
    // on like the diagnostics switch.
    static constexpr const char* kDetailsVariable = "RIDGELARK_TRACE_DETAILS";
    // Whether the variable's value (null when unset) turns the diagnostics on.
    static bool enabledBy(const QByteArray& value) { return value == "1"; }
};
