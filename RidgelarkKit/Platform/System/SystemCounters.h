#pragma once
// The machine's raw load, memory, network, disk and clock counters, as the system monitors read
// them. The Linux source reads procfs and sysfs under a root folder (tests hand it a fixture tree),
// the boot volume through statvfs and the clock through CLOCK_MONOTONIC.
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The CPU tick counters, summed over all processors, in four groups.
struct CpuTicks {
    std::uint64_t user = 0;
    std::uint64_t system = 0; // system, interrupts, soft interrupts and time stolen by a hypervisor
    std::uint64_t idle = 0;   // idle and waiting for input/output
    std::uint64_t nice = 0;
    bool operator==(const CpuTicks&) const = default;
};

struct MemoryCounters {
    std::uint64_t totalBytes = 0;
    std::uint64_t availableBytes = 0; // what new work can use without swapping
    bool operator==(const MemoryCounters&) const = default;
};

struct VolumeCapacity {
    std::int64_t availableBytes = 0; // free for an ordinary user
    std::int64_t totalBytes = 0;
    bool operator==(const VolumeCapacity&) const = default;
};

// Facts about the machine that do not change while the program runs.
struct MachineFacts {
    QString osName;   // "Debian GNU/Linux 12"
    QString hostName; // as the kernel holds it
    QString chip;     // the processor's model name; empty when the machine does not say
    bool operator==(const MachineFacts&) const = default;
};

class SystemCounters {
public:
    virtual ~SystemCounters() = default;

    // nullopt when the counters cannot be read.
    virtual std::optional<CpuTicks> cpuTicks() = 0;
    virtual std::optional<MemoryCounters> memory() = 0;
    // Calls `each` with the received and sent byte counters of every network interface, in no
    // particular order; false when the interfaces cannot be listed (then `each` is not called).
    using InterfaceVisitor = std::function<void(std::string_view name, std::uint64_t received, std::uint64_t sent)>;
    virtual bool forEachInterface(const InterfaceVisitor& each) = 0;
    virtual std::optional<VolumeCapacity> bootVolume() = 0;
    // Seconds since boot, not counting time spent suspended.
    virtual double uptimeSeconds() = 0;
    // Read on the first call only; later calls return the same facts.
    virtual MachineFacts machineFacts() = 0;

    // The running machine's counters.
    static std::shared_ptr<SystemCounters> system();
    // procfs and sysfs read under `root` ("/proc/stat" becomes "<root>/proc/stat"), the boot volume
    // is `volumePath`; the clock and the host name fallback are the running machine's.
    static std::shared_ptr<SystemCounters> underRoot(const std::string& root, const std::string& volumePath = "/");
};

// Parsers of the kernel's text files, exposed for their tests.
namespace ProcText {
// The first "cpu " line of /proc/stat; nullopt unless it holds at least four numbers.
std::optional<CpuTicks> parseStat(std::string_view text);
// MemTotal and MemAvailable of /proc/meminfo; nullopt when either is missing or MemTotal is 0.
std::optional<MemoryCounters> parseMeminfo(std::string_view text);
// A decimal counter as sysfs writes it ("123\n"); nullopt for anything else.
std::optional<std::uint64_t> parseCounter(std::string_view text);
// Calls `each` with every interface of /proc/net/dev and its received and sent bytes (the first
// and ninth numbers after "name:"); a line that does not read so is passed over. False when the
// text has no interface line at all.
bool parseNetDev(std::string_view text, const SystemCounters::InterfaceVisitor& each);
// "NAME VERSION_ID", else PRETTY_NAME, else empty, from an os-release file.
QString osNameFromRelease(std::string_view text);
// The first "model name" of /proc/cpuinfo, or empty.
QString chipFromCpuinfo(std::string_view text);
// "Linux <major>.<minor>" from a kernel release such as "6.1.0-18-amd64", or "Linux".
QString linuxName(std::string_view kernelRelease);
}
