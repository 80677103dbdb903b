/*
 * Reads the diagnostics variable on the first call and repeats that answer afterwards.
 */
#include "Debug/DebugFlags.h"

#include <cstdlib>
#include <cstring>

bool DebugFlags::enabled()
{
    static const bool value = [] {
        const char* v = std::getenv("RIDGELARK_DEBUG_SIGNALS");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return value;
}
