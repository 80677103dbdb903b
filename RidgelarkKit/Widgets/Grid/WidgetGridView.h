#pragma once
#include "Widgets/Grid/GridMetrics.h"
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Grid/GridCell.h"
#include "Widgets/Grid/GridLayout.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QUuid>
#include <QWidget>
#include <optional>

class WidgetTileView;

// One page of the widget grid: faint backdrops in the free cells, a tile for every placed
// instance, and while a tile is dragged a dashed highlight where it would land (green when it
// fits, red when not). Tiles move by dragging them to free cells of the same page.
class WidgetGridView : public QWidget {
    Q_OBJECT
public:
    static constexpr double kCell = GridMetrics::kCell;
    static constexpr double kGap = GridMetrics::kGap;
    static constexpr double kStep = GridMetrics::kStep;
    static constexpr const char* kTileMime = "application/x-ridgelark-tile";

    WidgetGridView(const TileContext& env, int page, double tileInset, QWidget* parent = nullptr);

    int page() const { return page_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Geometry, shared with tests.
    static double gridHeight(int rows) { return GridMetrics::gridHeight(rows); }
    static double span(int cells) { return GridMetrics::span(cells); }
    // A turned one-row tile grows downward over the row below; where that would reach past the
    // bottom of a grid of `rows` rows it grows upward instead, so the whole side stays on screen.
    static QRectF tileRect(const WidgetInstance& instance, double inset, bool flipped, int rows = 8);
    static QSet<GridCell> occupiedCells(const std::vector<WidgetInstance>& instances);
    // The top-left cell where a dragged tile of `size` (1 × 1 when unknown) lands for a point.
    static GridCell cellFor(const QPointF& point, std::optional<WidgetSize> size, double step = kStep);
    // Whether a pointer leaving the grid at `point` clears the target (beyond 4 points outside).
    static bool exitClearsTarget(const QPointF& point, int rows, double step = kStep);
    // Whether `size` at `cell` stays inside the grid and overlaps no other placed tile of `page`.
    static bool placeIsFree(const GridLayout& layout, int page, const std::optional<QUuid>& dragged, const GridCell& cell,
                            WidgetSize size);

    // Drag state, for the tiles and tests.
    const std::optional<QUuid>& draggingID() const { return draggingID_; }
    const std::optional<GridCell>& target() const { return target_; }
    void beginDrag(const QUuid& id);
    void updateTarget(const QPointF& point);
    void exitAt(const QPointF& point);
    bool performDrop(const QPointF& point);
    // A drag that ended without a drop leaves no state behind.
    void endDrag();
    WidgetTileView* tile(const QUuid& id) const;
    // Whether the tiles built before the grid is first shown come in one after another when it is
    // (a page shown in an open panel); otherwise they are simply there.
    void setEntersOnShow(bool on) { entersOnShow_ = on; }
    // Tiles on their way in: hidden until their entrance ends, drawn by the grid meanwhile.
    bool isEntering(const QUuid& id) const { return entering_.contains(id); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void rebuild();
    void startDrag(WidgetTileView* tile);
    // Moves a tile to its new cells with the layout spring.
    void glide(WidgetTileView* tile, const QRect& target);
    // Brings a new tile in: a picture of it grows from 85 % about the middle of its top edge and
    // fades in, after a delay by its place in reading order; the tile itself shows at the end.
    void appear(WidgetTileView* tile, const WidgetInstance& instance);
    void finishEntrance(const QUuid& id);
    std::optional<WidgetSize> draggedSize() const;

    TileContext env_;
    int page_;
    QSet<GridCell> occupied_; // the page's cells under a tile, as of the last rebuild
    double inset_;
    int rows_ = 3;
    QHash<QUuid, QPointer<WidgetTileView>> tiles_;
    std::optional<QUuid> draggingID_;
    std::optional<GridCell> target_;
    bool entersOnShow_ = false;
    bool shownOnce_ = false;
    struct Entrance {
        QPointer<WidgetTileView> tile;
        QPixmap picture;
        double progress = 0;
        WidgetInstance instance;
    };
    QHash<QUuid, Entrance> entering_;
};
