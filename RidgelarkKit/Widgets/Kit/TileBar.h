#pragma once
// The filled part of a tile's progress bar.
#include <algorithm>
#include <cmath>

namespace TileBar {
// The filled length of a bar `length` long at `fraction`: nothing at zero, below zero or for a
// non-number (a round cap of the minimum length would read as progress); otherwise at least
// `minimum`, so a small share still shows as a whole cap, and at most `length`.
inline double fillLength(double fraction, double length, double minimum = 4)
{
    if (!(fraction > 0) || !(length > 0))
        return 0;
    return std::min(length, std::max(minimum, length * std::min(fraction, 1.0)));
}
} // namespace TileBar
