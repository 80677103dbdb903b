#pragma once
// Conversions from floating point to integers with a defined result for every input: values
// that are not finite or lie outside the target range never reach a plain cast.
#include <cstdint>
#include <optional>

namespace CheckedConversion {
// The value rounded to the nearest integer (halves away from zero), or nullopt when it is not
// finite or the result does not fit a 64-bit integer.
std::optional<std::int64_t> roundedInt64(double value);
// The value rounded like roundedInt64, or nullopt when the result does not fit an int.
std::optional<int> roundedInt(double value);
// The value rounded and clamped to [low, high]; `whenNaN` for a NaN.
int clampedInt(double value, int low, int high, int whenNaN);
}
