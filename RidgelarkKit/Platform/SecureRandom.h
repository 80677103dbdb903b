#pragma once
// The operating system's secure random source (the kernel's pool), for secrets such as passwords.
#include <cstdint>

namespace SecureRandom {
// 64 random bits.
std::uint64_t word();
}
