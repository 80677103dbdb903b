#pragma once
// CPU load and memory share from the machine's counters. The load is the share of non-idle ticks
// since the previous reading, so the reader keeps the previous counters between calls.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

class SystemCounters;

struct SystemSnapshot {
    double cpu = 0;     // CPU load, 0…1
    double memUsed = 0; // share of physical memory in use, 0…1
    bool operator==(const SystemSnapshot&) const = default;
};

class SystemReader {
public:
    explicit SystemReader(std::shared_ptr<SystemCounters> counters);

    // One combined reading. A part that cannot be read repeats its last good value; the first
    // reading of a new reader has no CPU difference yet and gives a load of 0.
    SystemSnapshot read();

    // The values read() returned, oldest first, at most historyLimit each.
    const std::deque<double>& cpuHistory() const { return cpuHistory_; }
    const std::deque<double>& memHistory() const { return memHistory_; }
    // Physical memory in bytes as of the last good memory reading; 0 before one.
    std::uint64_t physicalMemory() const { return physicalMemory_; }

    static constexpr std::size_t historyLimit = 60;

    const std::shared_ptr<SystemCounters>& counters() const { return counters_; }

    // The two partial readings read() is made of.
    std::optional<double> readCPU();
    std::optional<double> readMemoryUsed();

private:
    std::shared_ptr<SystemCounters> counters_;
    std::uint64_t prevTotal_ = 0; // 0: no previous reading
    std::uint64_t prevIdle_ = 0;
    double lastCPU_ = 0;
    double lastMem_ = 0;
    std::uint64_t physicalMemory_ = 0;
    std::deque<double> cpuHistory_;
    std::deque<double> memHistory_;
};
