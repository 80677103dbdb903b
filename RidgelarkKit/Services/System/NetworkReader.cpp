/*
 * Turns cumulative interface byte counts into rates by remembering the totals and time of the
 * previous reading. totals sums the counters without touching that memory; read compares the sums
 * with it and then replaces it. Callers sharing one object therefore shorten each other's
 * intervals.
 */
#include "Services/System/NetworkReader.h"

#include "Platform/System/SystemCounters.h"

NetworkReader::NetworkReader(std::shared_ptr<SystemCounters> counters) : counters_(std::move(counters)) {}

std::optional<std::pair<std::uint64_t, std::uint64_t>> NetworkReader::totals()
{
    if (!counters_)
        return std::nullopt;
    std::uint64_t in = 0;
    std::uint64_t out = 0;
    const bool listed = counters_->forEachInterface([&](std::string_view name, std::uint64_t received, std::uint64_t sent) {
        // The match is by prefix, so both lo and lo0 are skipped.
        if (name.substr(0, 2) == "lo")
            return;
        in += received;
        out += sent;
    });
    if (!listed)
        return std::nullopt;
    return std::make_pair(in, out);
}

NetSnapshot NetworkReader::read()
{
    const auto sums = totals();
    if (!sums)
        return {};
    const auto [in, out] = *sums;
    const double now = counters_->uptimeSeconds();
    NetSnapshot rates;
    if (prevTime_ > 0 && prevTime_ < now) {
        const double dt = now - prevTime_;
        // The totals are unsigned, so subtracting a larger previous one would wrap to a huge
        // number. Going from 1000 to 5000 bytes in 2 seconds gives 2000 bytes per second.
        rates.up = out >= prevOut_ ? double(out - prevOut_) / dt : 0.0;
        rates.down = in >= prevIn_ ? double(in - prevIn_) / dt : 0.0;
    }
    prevIn_ = in;
    prevOut_ = out;
    prevTime_ = now;
    return rates;
}
