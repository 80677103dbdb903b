/*
 * Holds machine counters that a test sets directly and hands them to the reader under test through
 * the SystemCounters calls. tick() and iface() change them between reads, while an empty optional
 * or listingFails plays a value that cannot be read.
 */
#pragma once
// In-memory machine counters for the system readers, stores and tiles.
#include "Platform/System/SystemCounters.h"

#include <string>
#include <vector>

class FakeSystemCounters final : public SystemCounters {
public:
    struct Interface {
        std::string name;
        std::uint64_t received = 0;
        std::uint64_t sent = 0;
    };

    std::optional<CpuTicks> cpu = CpuTicks{};
    std::optional<MemoryCounters> mem = MemoryCounters{16'000'000'000, 12'000'000'000};
    std::vector<Interface> interfaces;
    bool listingFails = false;
    std::optional<VolumeCapacity> volume = VolumeCapacity{100'000'000'000, 500'000'000'000};
    double uptime = 1000;
    MachineFacts facts{"Debian GNU/Linux 12", "desk.local", "Test Processor"};
    int factReads = 0;

    // Adds ticks to the counters: `busy` to user, `idle` to idle.
    void tick(std::uint64_t busy, std::uint64_t idle)
    {
        // Ticks add up over calls: tick(25, 75) twice from zero leaves user 50 and idle 150. An
        // absent cpu starts again from zero.
        if (!cpu)
            cpu = CpuTicks{};
        cpu->user += busy;
        cpu->idle += idle;
    }
    // Finds the interface by name or adds it with zero counts. Adding another one may move the
    // vector's elements, so don't keep the reference across that.
    Interface& iface(const std::string& name)
    {
        for (auto& i : interfaces)
            if (i.name == name)
                return i;
        interfaces.push_back({name});
        return interfaces.back();
    }

    std::optional<CpuTicks> cpuTicks() override { return cpu; }
    std::optional<MemoryCounters> memory() override { return mem; }
    bool forEachInterface(const InterfaceVisitor& each) override
    {
        // A failed listing visits no interface at all.
        if (listingFails)
            return false;
        for (const auto& i : interfaces)
            each(i.name, i.received, i.sent);
        return true;
    }
    std::optional<VolumeCapacity> bootVolume() override { return volume; }
    double uptimeSeconds() override { return uptime; }
    MachineFacts machineFacts() override
    {
        ++factReads;
        return facts;
    }
};
