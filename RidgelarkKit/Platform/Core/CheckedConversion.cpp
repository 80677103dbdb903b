/*
 * Rounds doubles with std::round and checks the range before casting, since casting an
 * out-of-range double to an integer is undefined.
 */
#include "Platform/Core/CheckedConversion.h"

#include <cmath>
#include <limits>

namespace CheckedConversion {

std::optional<std::int64_t> roundedInt64(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double rounded = std::round(value);
    // 2^63 is exactly representable; every double below it converts without overflow.
    constexpr double limit = 9223372036854775808.0;
    // The upper bound is excluded because 2^63 itself does not fit, while the lower one is allowed
    // because -2^63 does.
    if (rounded >= limit || rounded < -limit)
        return std::nullopt;
    return static_cast<std::int64_t>(rounded);
}

std::optional<int> roundedInt(double value)
{
    // The range is tested after rounding: 2147483647.5 becomes 2147483648 and is refused.
    const auto wide = roundedInt64(value);
    if (!wide || *wide > std::numeric_limits<int>::max() || *wide < std::numeric_limits<int>::min())
        return std::nullopt;
    return static_cast<int>(*wide);
}

int clampedInt(double value, int low, int high, int whenNaN)
{
    if (std::isnan(value))
        return whenNaN;
    const double rounded = std::round(value);
    // Infinities need no separate test: they compare beyond a bound and return low or high.
    if (rounded <= double(low))
        return low;
    if (rounded >= double(high))
        return high;
    return static_cast<int>(rounded);
}

} // namespace CheckedConversion
