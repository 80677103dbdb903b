/*
 * Reads std::chrono::steady_clock as fractional seconds since its own epoch, so only differences
 * between two readings carry meaning.
 */
#include "Platform/Time/MonotonicClock.h"

#include <chrono>

namespace {
class SteadyClock final : public MonotonicClock {
public:
    double seconds() const override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};
}

const MonotonicClock& MonotonicClock::system()
{
    static const SteadyClock clock;
    return clock;
}
