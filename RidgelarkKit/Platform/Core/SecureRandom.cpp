/*
 * Fills a 64-bit word from the kernel and offers it through the RandomSource interface, so callers
 * can be handed another source instead.
 */
#include "Platform/Core/SecureRandom.h"

#include <QRandomGenerator>
#include <cstddef>
#include <sys/random.h>

std::uint64_t SecureRandom::word()
{
    std::uint64_t word = 0;
    auto* bytes = reinterpret_cast<char*>(&word);
    std::size_t filled = 0;
    while (filled < sizeof word) {
        const ssize_t n = getrandom(bytes + filled, sizeof word - filled, 0);
        if (n <= 0) // interrupted or unavailable: the library's system source reads the same pool
            return QRandomGenerator::system()->generate64();
        // A short read keeps its bytes: after 5 of 8, the next call asks for the last 3.
        filled += std::size_t(n);
    }
    return word;
}

namespace {
class KernelRandom final : public RandomSource {
public:
    std::uint64_t word() override { return SecureRandom::word(); }
};
} // namespace

RandomSource& RandomSource::system()
{
    static KernelRandom source;
    return source;
}
