#pragma once
#include <QByteArray>

// Diagnostics switch: on when RIDGELARK_DEBUG_SIGNALS is exactly "1". The program reads the
// variable where it starts and hands the switch on.
struct DebugFlags {
    static constexpr const char* kVariable = "RIDGELARK_DEBUG_SIGNALS";
    // Whether the variable's value (null when unset) turns the diagnostics on.
    static bool enabledBy(const QByteArray& value) { return value == "1"; }
};
