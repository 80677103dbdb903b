#include "Services/System/DiskReader.h"

#include "Platform/System/SystemCounters.h"

#include <algorithm>

namespace DiskReader {

DiskSnapshot read(SystemCounters* counters)
{
    const auto volume = counters ? counters->bootVolume() : std::nullopt;
    if (!volume)
        return {};
    DiskSnapshot s;
    s.freeBytes = volume->availableBytes;
    s.totalBytes = volume->totalBytes;
    if (s.totalBytes >= 1) {
        // In floating point: the difference of two 64-bit values may not fit one.
        const double used = (double(s.totalBytes) - double(s.freeBytes)) / double(s.totalBytes);
        s.usedFraction = used >= 0 ? std::min(used, 1.0) : 0.0;
    }
    return s;
}

} // namespace DiskReader
