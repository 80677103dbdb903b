/*
 * Holds the widget layout in memory, changes it and writes it to its file. The constructor reads
 * the file, falls back to the first-run layout, then repairs ids and placements. After that, a
 * changing method edits layout_ and ends in commit, which saves and then emits layoutChanged; a
 * request that cannot be met returns before touching anything. place and setSize test rectangles
 * against the placed instances of the same page, add and setSize search for room with
 * firstFreeSlot, and the repair at load works on a bit mask instead.
 */
#include "Widgets/Grid/GridStore.h"

#include "Platform/Core/Log.h"
#include "Widgets/Grid/WidgetRegistry.h"

#include <QSet>
#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

const Logger& gridLog()
{
    // Made on first use, so it does not depend on the order in which static objects are
    // initialised.
    static const Logger log(QStringLiteral("Grid"));
    return log;
}

constexpr int kColumns = GridLayout::kColumns;
constexpr int kRows = GridLayout::kMaxRows;

// A rectangle of cells in 64-bit coordinates, so that no stored position can overflow.
struct CellRect {
    std::int64_t col, row, cols, rows;

    static CellRect of(std::int64_t col, std::int64_t row, WidgetSize size)
    {
        return {col, row, colSpan(size), rowSpan(size)};
    }
    static CellRect of(const WidgetInstance& i) { return of(i.col, i.row, i.size); }

    // The ranges are half open, so tiles that only touch do not overlap: one covering columns 0
    // and 1 and one starting at column 2 fail the test 2 < 0 + 2.
    bool overlaps(const CellRect& o) const
    {
        return col < o.col + o.cols && o.col < col + cols && row < o.row + o.rows && o.row < row + rows;
    }
    bool insideGrid() const { return col >= 0 && row >= 0 && col + cols <= kColumns && row + rows <= kRows; }
};

// Occupied cells of one page, one bit per cell of the 6 × 8 grid. Only rectangles inside the
// grid are ever added.
using CellMask = std::uint64_t;

// Cell (col, row) is bit row × 6 + col: column 2 of row 1 is bit 8, and the last cell, column 5 of
// row 7, is bit 47. The rectangle must lie inside the grid, as column 6 would land on the next
// row's first bit and a negative position would give an invalid shift.
CellMask maskOf(const CellRect& r)
{
    CellMask mask = 0;
    for (std::int64_t dr = 0; dr < r.rows; ++dr)
        for (std::int64_t dc = 0; dc < r.cols; ++dc)
            mask |= CellMask(1) << ((r.row + dr) * kColumns + (r.col + dc));
    return mask;
}

std::optional<GridCell> freeSlot(CellMask occupied, WidgetSize size)
{
    // The loop bounds keep the rectangle inside the grid, as maskOf requires. The scan order is
    // the same as in firstFreeSlot.
    for (int row = 0; row <= kRows - rowSpan(size); ++row)
        for (int col = 0; col <= kColumns - colSpan(size); ++col)
            if ((maskOf(CellRect::of(col, row, size)) & occupied) == 0)
                return GridCell{col, row};
    return std::nullopt;
}

// One more than the value, saturating at the largest int.
int successor(int value)
{
    // At the largest int the order number repeats, because adding one would overflow.
    return value == std::numeric_limits<int>::max() ? value : value + 1;
}

} // namespace

GridStore::GridStore(const QString& fileURL, QObject* parent, StoredFile::Access access, SaveHealth* health)
    : QObject(parent), file_(fileURL, access, health)
{
    std::optional<GridLayout> loaded;
    // A missing file yields no bytes and goes straight to the first-run layout. Only bytes that
    // were read but could not be decoded mark the file as unreadable, and this has to happen
    // before the first save.
    if (const auto bytes = file_.read()) {
        loaded = GridLayout::fromJson(*bytes);
        if (!loaded)
            file_.markUnreadable();
    }
    layout_ = loaded ? std::move(*loaded) : GridLayout::defaultLayout();
    // The results go into two variables so that both repairs run; joined with || in one
    // expression, a changed id would skip the placements.
    const bool renamed = repairDuplicateIds();
    const bool moved = normalizePlacements();
    if (renamed || moved)
        save();
}

// The pointer leads into layout_.instances, so it is valid only until an element is added or
// removed.
WidgetInstance* GridStore::find(const QUuid& id)
{
    for (WidgetInstance& i : layout_.instances)
        if (i.id == id)
            return &i;
    return nullptr;
}

void GridStore::save()
{
    if (file_.isReadOnly())
        return;
    QString error;
    // The layout in memory stays as it is, and the next change writes again.
    if (!file_.write(layout_.toJson(), gridLog(), &error))
        gridLog().error(QStringLiteral("Failed to save grid: %1").arg(error));
}

// The file is written before the signal, and the signal is sent even when the write failed or the
// store is read-only, since the layout in memory has changed either way.
void GridStore::commit()
{
    save();
    emit layoutChanged();
}

int GridStore::addPage()
{
    // At the limit this returns 99, with no save and no signal.
    if (layout_.pageCount >= GridLayout::kMaxPageCount)
        return layout_.pageCount - 1;
    layout_.pageCount += 1;
    commit();
    return layout_.pageCount - 1;
}

void GridStore::add(const QString& kind, int page)
{
    const WidgetDefinition* definition = WidgetRegistry::definition(kind);
    if (!definition || page < 0 || page >= GridLayout::kMaxPageCount)
        return;
    const WidgetSize size = definition->metadata.defaultSize;
    // The page may lie beyond the current count. It is then empty, the slot is (0, 0), and
    // pageCount is raised below: adding to page 3 of a two-page layout gives four pages.
    const auto slot = firstFreeSlot(size, page);
    if (!slot)
        return;
    WidgetInstance instance;
    instance.id = QUuid::createUuid();
    instance.kind = kind;
    instance.size = size;
    if (layout_.instances.empty()) {
        instance.order = 0;
    } else {
        // Starting from the smallest int keeps negative orders from the file correct: after −5 and
        // −3 the new instance gets −2.
        int largest = std::numeric_limits<int>::min();
        for (const WidgetInstance& i : layout_.instances)
            largest = std::max(largest, i.order);
        instance.order = successor(largest);
    }
    instance.page = page;
    instance.col = slot->col;
    instance.row = slot->row;
    layout_.instances.push_back(std::move(instance));
    layout_.pageCount = std::max(layout_.pageCount, page + 1);
    commit();
}

bool GridStore::place(const QUuid& id, int col, int row)
{
    WidgetInstance* target = find(id);
    if (!target)
        return false;
    // The upper limit depends on the tile: one two cells wide asked for column 9 lands in column
    // 4, the last where it fits.
    const int c = std::min(std::max(col, 0), kColumns - colSpan(target->size));
    const int r = std::min(std::max(row, 0), kRows - rowSpan(target->size));
    const CellRect wanted = CellRect::of(c, r, target->size);
    for (const WidgetInstance& other : layout_.instances) {
        // The instance itself is skipped, so it may move onto cells it partly covers now.
        if (&other == target || other.page != target->page || !other.isPlaced())
            continue;
        if (wanted.overlaps(CellRect::of(other)))
            return false;
    }
    target->col = c;
    target->row = r;
    commit();
    return true;
}

void GridStore::setSize(const QUuid& id, WidgetSize size)
{
    WidgetInstance* target = find(id);
    if (!target)
        return;
    // A small tile in column 5 that becomes two cells wide is tried at column 4. An unplaced one
    // has −1 here and is tried from 0.
    const int c = std::max(std::min(target->col, kColumns - colSpan(size)), 0);
    const int r = std::max(std::min(target->row, kRows - rowSpan(size)), 0);
    const CellRect candidate = CellRect::of(c, r, size);
    bool fits = true;
    for (const WidgetInstance& other : layout_.instances) {
        if (&other == target || other.page != target->page || !other.isPlaced())
            continue;
        if (candidate.overlaps(CellRect::of(other))) {
            fits = false;
            break;
        }
    }
    if (fits) {
        target->size = size;
        target->col = c;
        target->row = r;
        commit();
        return;
    }
    // Its own id is excluded because the move frees the cells it covers now.
    const auto slot = firstFreeSlot(size, target->page, id);
    if (!slot)
        return;
    target->size = size;
    target->col = slot->col;
    target->row = slot->row;
    commit();
}

// The page count stays as it is, even when this empties a page.
void GridStore::remove(const QUuid& id)
{
    auto& list = layout_.instances;
    list.erase(std::remove_if(list.begin(), list.end(), [&](const WidgetInstance& i) { return i.id == id; }),
               list.end());
    commit();
}

// The stored instance is overwritten as a whole, position, order and settings included, so a
// caller should start from a current copy and change only what it means to.
void GridStore::update(const WidgetInstance& instance)
{
    WidgetInstance* target = find(instance.id);
    // A page the file cannot hold would make the whole saved layout unreadable.
    if (!target || instance.page < 0 || instance.page >= GridLayout::kMaxPageCount)
        return;
    *target = instance;
    commit();
}

std::vector<WidgetInstance> GridStore::instances(int page) const
{
    std::vector<WidgetInstance> list;
    for (const WidgetInstance& i : layout_.instances)
        if (i.page == page)
            list.push_back(i);
    // Unplaced instances share one position of −1, −1 after the repair; the stable sort leaves
    // them in the order they were added.
    std::stable_sort(list.begin(), list.end(), [](const WidgetInstance& a, const WidgetInstance& b) {
        return a.row != b.row ? a.row < b.row : a.col < b.col;
    });
    return list;
}

int GridStore::displayRows(int page) const
{
    // This is the row just below the lowest tile. A tile two rows high at row 2 gives 4, so five
    // rows show; an empty page gives 1, raised to 3, and a tile ending at row 8 gives 9, cut to 8.
    std::int64_t lowest = 0;
    for (const WidgetInstance& i : layout_.instances)
        if (i.page == page && i.isPlaced())
            lowest = std::max<std::int64_t>(lowest, std::int64_t(i.row) + rowSpan(i.size));
    return int(std::clamp<std::int64_t>(lowest + 1, 3, kRows));
}

std::optional<WidgetSize> GridStore::size(const QUuid& id) const
{
    for (const WidgetInstance& i : layout_.instances)
        if (i.id == id)
            return i.size;
    return std::nullopt;
}

std::optional<GridCell> GridStore::firstFreeSlot(WidgetSize size, int page, const std::optional<QUuid>& excluding) const
{
    // Rectangles are compared here rather than bits, because maskOf accepts only positions inside
    // the grid and update stores a position unchecked.
    std::vector<CellRect> taken;
    for (const WidgetInstance& i : layout_.instances)
        if (i.page == page && i.isPlaced() && !(excluding && i.id == *excluding))
            taken.push_back(CellRect::of(i));
    for (int row = 0; row <= kRows - rowSpan(size); ++row)
        for (int col = 0; col <= kColumns - colSpan(size); ++col) {
            const CellRect r = CellRect::of(col, row, size);
            if (std::none_of(taken.begin(), taken.end(), [&](const CellRect& t) { return t.overlaps(r); }))
                return GridCell{col, row};
        }
    return std::nullopt;
}

// Gives every instance an id of its own: the first of several with one id keeps it, each later
// one gets a fresh id. Returns whether any id changed.
bool GridStore::repairDuplicateIds()
{
    QSet<QUuid> seen;
    bool repaired = false;
    for (WidgetInstance& i : layout_.instances) {
        if (!seen.contains(i.id)) {
            seen.insert(i.id);
            continue;
        }
        QUuid fresh;
        do
            fresh = QUuid::createUuid();
        while (seen.contains(fresh));
        // Logged before the assignment, while i.id still holds the repeated id.
        gridLog().info(QStringLiteral("Instance %1 appears twice; the later one is now %2")
                           .arg(i.id.toString(QUuid::WithoutBraces), fresh.toString(QUuid::WithoutBraces)));
        i.id = fresh;
        seen.insert(fresh);
        repaired = true;
    }
    return repaired;
}

// Gives every instance a cell of its own: per page, placed instances keep their cells in the
// order row, column, order (so of two on one cell the older keeps it); the others take the first
// free position, or become unplaced when there is none. Returns whether anything was repaired.
bool GridStore::normalizePlacements()
{
    auto& list = layout_.instances;
    std::vector<int> pages;
    for (const WidgetInstance& i : list)
        pages.push_back(i.page);
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());

    bool repaired = false;
    for (int page : pages) {
        // Indexes are sorted instead of the instances, so the list itself keeps the order in which
        // they were added.
        std::vector<size_t> positions;
        for (size_t k = 0; k < list.size(); ++k)
            if (list[k].page == page)
                positions.push_back(k);
        std::stable_sort(positions.begin(), positions.end(), [&](size_t x, size_t y) {
            const WidgetInstance& a = list[x];
            const WidgetInstance& b = list[y];
            // Unplaced instances come last, so they get only cells the placed ones have left.
            if (a.isPlaced() != b.isPlaced())
                return a.isPlaced();
            if (!a.isPlaced())
                return a.order < b.order;
            if (a.row != b.row)
                return a.row < b.row;
            if (a.col != b.col)
                return a.col < b.col;
            return a.order < b.order;
        });
        CellMask occupied = 0;
        for (size_t k : positions) {
            WidgetInstance& i = list[k];
            const CellRect rect = CellRect::of(i);
            // The order of the tests matters: maskOf may run only once the rectangle is known to
            // be inside the grid.
            if (i.isPlaced() && rect.insideGrid() && (maskOf(rect) & occupied) == 0) {
                occupied |= maskOf(rect);
                continue;
            }
            repaired = true;
            if (const auto slot = freeSlot(occupied, i.size)) {
                i.col = slot->col;
                i.row = slot->row;
                // The rectangle is built again because `rect` still holds the old position.
                occupied |= maskOf(CellRect::of(i));
            } else {
                // With no room left the instance stays in the layout, just without a cell.
                i.col = -1;
                i.row = -1;
            }
        }
    }
    return repaired;
}
