#pragma once
// One cell of the widget grid, counted from the top-left cell.
#include <QHashFunctions>
#include <cstddef>
#include <functional>

struct GridCell {
    int col = 0;
    int row = 0;
    bool operator==(const GridCell&) const = default;
};

inline size_t qHash(const GridCell& cell, size_t seed = 0) noexcept
{
    return qHashMulti(seed, cell.col, cell.row);
}

template <>
struct std::hash<GridCell> {
    size_t operator()(const GridCell& cell) const noexcept { return qHash(cell); }
};
