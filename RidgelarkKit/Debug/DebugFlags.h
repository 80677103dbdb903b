#pragma once

// Diagnostics switch: on when RIDGELARK_DEBUG_SIGNALS is exactly "1" (read once, on first use).
struct DebugFlags {
    static bool enabled();
};
