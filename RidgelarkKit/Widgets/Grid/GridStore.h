#pragma once
// Owns the widget layout: loads grid.json once, repairs placements that overlap or stick out of
// the grid, and offers every change of the layout, each saved to the file at once.
//
// Every page is a grid of 6 columns and at most 8 rows. Only placed instances (col and row both
// 0 or more) of the same page take part in overlap tests.
#include "Platform/Files/StoredFile.h"
#include "Widgets/Grid/GridCell.h"
#include "Widgets/Grid/GridLayout.h"

#include <QObject>
#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

class GridStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(GridLayout layout READ layout NOTIFY layoutChanged)
public:
    // `fileURL` is the path of the layout file (grid.json in the application folder).
    // A missing, unreadable or undecodable file gives the first-run layout (an unreadable one is
    // kept as grid.json.unreadable before the first save); nothing is written unless the repair
    // of ids (a repeated id gets a fresh one) or placements changed something. Opened readOnly,
    // the file is read and never written: repairs and changes stay in memory.
    explicit GridStore(const QString& fileURL, QObject* parent = nullptr,
                       StoredFile::Access access = StoredFile::Access::readWrite, SaveHealth* health = nullptr);

    const GridLayout& layout() const { return layout_; }
    const QString& fileURL() const { return file_.path(); }

    // Adds a page and returns its index. Pages are never removed; at GridLayout::kMaxPageCount
    // pages nothing changes and the last page's index is returned.
    int addPage();
    // Adds an instance of a registered kind at its default size in the first free cell of
    // `page`; nothing for an unknown kind, a page outside 0 … kMaxPageCount − 1 or a full page.
    void add(const QString& kind, int page);
    // Moves an instance within its page to (col, row), clamped into the grid for its size. False
    // for an unknown id or when the target overlaps another placed instance.
    bool place(const QUuid& id, int col, int row);
    // Resizes in place (moved back inside the grid); when that overlaps, moves to the first free
    // cell of the page; when there is none, keeps the old size and place.
    void setSize(const QUuid& id, WidgetSize size);
    // Removes every instance with this id and saves, also when there was none.
    void remove(const QUuid& id);
    // Replaces the first instance with the same id and saves; nothing for an unknown id or a page
    // outside 0 … kMaxPageCount − 1.
    void update(const WidgetInstance& instance);

    // The page's instances by row, then column (stable; unplaced ones first).
    std::vector<WidgetInstance> instances(int page) const;
    // The rows the page shows: one below the lowest placed tile, 3 to 8.
    int displayRows(int page) const;
    // The size of the first instance with this id.
    std::optional<WidgetSize> size(const QUuid& id) const;
    // The first top-left cell, row by row and left to right, where `size` overlaps no placed
    // instance of the page (the instance `excluding` is skipped).
    std::optional<GridCell> firstFreeSlot(WidgetSize size, int page, const std::optional<QUuid>& excluding = std::nullopt) const;

signals:
    void layoutChanged();

private:
    void save();
    void commit();
    bool repairDuplicateIds();
    bool normalizePlacements();
    WidgetInstance* find(const QUuid& id);

    StoredFile file_;
    GridLayout layout_;
};
