#pragma once
#include <optional>

// Diagnostics switch: on when RIDGELARK_DEBUG_SIGNALS is exactly "1" (read once, on first use).
struct DebugFlags {
    static bool enabled();
    // Tests replace the environment's answer; nullopt goes back to it.
    static void overrideForTesting(std::optional<bool> value);
};
