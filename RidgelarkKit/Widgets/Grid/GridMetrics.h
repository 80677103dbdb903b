#pragma once
// The measures of the widget grid: six columns of 74-point cells with 12-point gaps. Every place
// that sizes a tile (grid, gallery, render harness, panel height) asks here.
#include "Widgets/Kit/WidgetSize.h"

#include <QRectF>
#include <QSizeF>
#include <algorithm>

namespace GridMetrics {
inline constexpr int kColumns = 6;
inline constexpr double kCell = 74;
inline constexpr double kGap = 12;
inline constexpr double kStep = kCell + kGap; // from one cell's left edge to the next one's

// The length of `cells` cells and the gaps between them: n × 74 + (n − 1) × 12 (0 for none).
inline constexpr double span(int cells) { return cells > 0 ? kCell * cells + kGap * (cells - 1) : 0; }
// The height of a grid of `rows` rows.
inline constexpr double gridHeight(int rows) { return span(rows); }
// The width of the whole grid.
inline constexpr double gridWidth() { return span(kColumns); }
// A tile of `size` on the grid, before any inset.
inline QSizeF tileSize(WidgetSize size) { return QSizeF(span(colSpan(size)), span(rowSpan(size))); }
// The rectangle of the cell block at column `col`, row `row` spanning `size`.
inline QRectF cellRect(int col, int row, WidgetSize size)
{
    return QRectF(QPointF(kStep * col, kStep * row), tileSize(size));
}
} // namespace GridMetrics
