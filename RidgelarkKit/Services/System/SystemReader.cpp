/*
 * Turns cumulative tick counters and memory sizes into two shares from 0 to 1. A combined reading
 * appends the last good values to both histories, so a failed part leaves a repeat, not a gap.
 */
#include "Services/System/SystemReader.h"

#include "Platform/System/SystemCounters.h"

#include <algorithm>
#include <cmath>

SystemReader::SystemReader(std::shared_ptr<SystemCounters> counters) : counters_(std::move(counters)) {}

std::optional<double> SystemReader::readCPU()
{
    const auto ticks = counters_ ? counters_->cpuTicks() : std::nullopt;
    if (!ticks)
        return std::nullopt;
    const std::uint64_t total = ticks->user + ticks->system + ticks->idle + ticks->nice;
    const std::uint64_t idle = ticks->idle;
    // The counters are replaced before the checks below, so a first call still primes the next.
    // With the total going from 1000 to 1200 and idle from 800 to 950, the load is 1 - 150/200 =
    // 0.25. A separate call to readCPU() also moves the starting point for read().
    const std::uint64_t oldTotal = prevTotal_;
    const std::uint64_t oldIdle = prevIdle_;
    prevTotal_ = total;
    prevIdle_ = idle;
    if (oldTotal == 0 || total == oldTotal)
        return std::nullopt;
    // Differences modulo 2^64: counters that went backwards give a huge idle share and a load of 0.
    const double load = 1.0 - double(idle - oldIdle) / double(total - oldTotal);
    if (!(load >= 0)) // also NaN
        return 0.0;
    return std::min(load, 1.0);
}

std::optional<double> SystemReader::readMemoryUsed()
{
    const auto memory = counters_ ? counters_->memory() : std::nullopt;
    if (!memory || memory->totalBytes == 0)
        return std::nullopt;
    physicalMemory_ = memory->totalBytes;
    // More available than total counts as 0 used; the unsigned subtraction would wrap to a huge
    // number.
    const std::uint64_t used = memory->availableBytes >= memory->totalBytes ? 0 : memory->totalBytes - memory->availableBytes;
    return std::min(double(used) / double(memory->totalBytes), 1.0);
}

SystemSnapshot SystemReader::read()
{
    if (const auto cpu = readCPU())
        lastCPU_ = *cpu;
    if (const auto mem = readMemoryUsed())
        lastMem_ = *mem;
    cpuHistory_.push_back(lastCPU_);
    memHistory_.push_back(lastMem_);
    if (cpuHistory_.size() > historyLimit)
        cpuHistory_.pop_front();
    if (memHistory_.size() > historyLimit)
        memHistory_.pop_front();
    return SystemSnapshot{lastCPU_, lastMem_};
}
