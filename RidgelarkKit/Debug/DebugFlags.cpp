#include "Debug/DebugFlags.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {
std::atomic<int> g_override{-1};

bool fromEnvironment()
{
    static const bool value = [] {
        const char* v = std::getenv("RIDGELARK_DEBUG_SIGNALS");
        return v != nullptr && std::strcmp(v, "1") == 0;
    }();
    return value;
}
} // namespace

bool DebugFlags::enabled()
{
    const int o = g_override.load();
    return o < 0 ? fromEnvironment() : o == 1;
}

void DebugFlags::overrideForTesting(std::optional<bool> value)
{
    g_override.store(value ? (*value ? 1 : 0) : -1);
}
