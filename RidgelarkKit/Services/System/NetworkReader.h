#pragma once
// Upload and download rates over all network interfaces but loopback, as byte differences between
// two readings divided by the time between them.
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class SystemCounters;

struct NetSnapshot {
    double up = 0;   // bytes per second sent
    double down = 0; // bytes per second received
    bool operator==(const NetSnapshot&) const = default;
};

class NetworkReader {
public:
    explicit NetworkReader(std::shared_ptr<SystemCounters> counters);

    // One rate reading. The first reading, and one taken without the clock moving, gives 0; a
    // counter below its previous value (an interface went away or was reset) gives 0 in its
    // direction. When the interfaces cannot be listed the reading gives 0 and the previous totals
    // and time stay, so the next reading covers both intervals.
    NetSnapshot read();

    // (received, sent) summed over the counted interfaces; nullopt when they cannot be listed.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> totals();

    const std::shared_ptr<SystemCounters>& counters() const { return counters_; }

private:
    std::shared_ptr<SystemCounters> counters_;
    std::uint64_t prevIn_ = 0;
    std::uint64_t prevOut_ = 0;
    double prevTime_ = 0; // 0: no previous reading
};
