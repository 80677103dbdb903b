#pragma once
// The operating system's secure random source (the kernel's pool), for secrets such as passwords
// and for draws the user should not be able to predict (dice). Tests hand a fixed source.
#include <cstdint>

class RandomSource {
public:
    virtual ~RandomSource() = default;
    // 64 random bits.
    virtual std::uint64_t word() = 0;
    // A uniform value in [0, bound); 0 for a bound of 0. The bias of the reduction is below 2^-60.
    std::uint64_t bounded(std::uint64_t bound) { return bound == 0 ? 0 : word() % bound; }

    // The kernel's pool (getrandom).
    static RandomSource& system();
};

namespace SecureRandom {
// 64 random bits from the kernel's pool.
std::uint64_t word();
}
