#pragma once
// How full the boot volume is. Keeps nothing between readings.
#include <cstdint>

class SystemCounters;

struct DiskSnapshot {
    double usedFraction = 0;    // 0…1
    std::int64_t freeBytes = 0; // available to an ordinary user
    std::int64_t totalBytes = 0;
    bool operator==(const DiskSnapshot&) const = default;
};

namespace DiskReader {
// All fields 0 when the volume cannot be queried.
DiskSnapshot read(SystemCounters* counters);
}
