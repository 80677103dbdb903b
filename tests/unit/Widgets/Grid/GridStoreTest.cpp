/*
 * Runs GridStore against a real file in a temporary folder and checks placing, resizing, repair at
 * load and saving. The store reads its file in the constructor, so a test first writes the file
 * and then creates the store. After a change, the layout in memory is compared with the one parsed
 * back from disk, which shows that the change was saved. The grid has six columns and eight rows,
 * counted from 0, and the expected cells follow from that.
 */
#include "Widgets/Grid/GridStore.h"

#include "Platform/Core/Log.h"
#include "support/SettingsWidgetFakes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// "weather" is wide and "sunmoon" large by default (their metadata is fixed).
class GridStoreTest : public ::testing::Test {
protected:
    // add() is given only a kind and a page, so the size of a new tile has to come from its
    // registered kind. Without this step the kinds used here might be unknown, and add() ignores
    // unknown kinds.
    void SetUp() override { SettingsWidgetFakes::registerFixedKinds(); }

    QString path() const { return dir.filePath(QStringLiteral("grid.json")); }
    bool fileExists() const { return QFile::exists(path()); }
    // A missing file reads as empty bytes, which fromJson rejects. A comparison with fileLayout()
    // then fails instead of passing by accident.
    QByteArray fileBytes() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The QFile closes when the function returns, so the bytes are on disk before a store opens
    // the path. A failed ASSERT leaves only this helper, not the calling test.
    void writeFile(const QByteArray& bytes) const
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Goes around the store and its checks, so a test can put overlaps, repeated ids or cells
    // outside the grid on disk.
    void writeLayout(std::vector<WidgetInstance> instances, int pageCount = 1) const
    {
        GridLayout layout;
        layout.instances = std::move(instances);
        layout.pageCount = pageCount;
        writeFile(layout.toJson());
    }
    std::optional<GridLayout> fileLayout() const { return GridLayout::fromJson(fileBytes()); }

    // Each call gives a new random id. A test that needs a repeated id has to assign it
    // afterwards.
    static WidgetInstance make(WidgetSize size, int col, int row, int order = 0, int page = 0, const char* kind = "sunmoon")
    {
        WidgetInstance i;
        i.id = QUuid::createUuid();
        i.kind = QString::fromLatin1(kind);
        i.size = size;
        i.order = order;
        i.page = page;
        i.col = col;
        i.row = row;
        return i;
    }
    // Page 0 filled with small tiles in rows 0 … lastRow.
    static std::vector<WidgetInstance> filledRows(int lastRow)
    {
        // The order of a tile equals its index in the list, row * 6 + column. Index 15 is row 2,
        // column 3, and with lastRow 7 the 48 tiles fill the page.
        std::vector<WidgetInstance> list;
        for (int r = 0; r <= lastRow; ++r)
            for (int c = 0; c < 6; ++c)
                list.push_back(make(WidgetSize::small, c, r, r * 6 + c));
        return list;
    }
    // The pointer leads into the store's own list, so it must not be kept across a change; the
    // tests look the tile up again after each call.
    static const WidgetInstance* byId(const GridStore& s, const QUuid& id)
    {
        for (const WidgetInstance& i : s.layout().instances)
            if (i.id == id)
                return &i;
        return nullptr;
    }

    QTemporaryDir dir;
};

} // namespace

TEST_F(GridStoreTest, FirstRunShowsTheDefaultTilesAndWritesNothingUntilAChange)
{
    GridStore store(path());
    EXPECT_EQ(store.layout().instances.size(), 4u);
    EXPECT_EQ(store.layout().pageCount, 1);
    EXPECT_FALSE(fileExists());

    int published = 0;
    // Connected after construction, so only signals caused by later calls are counted. The check
    // asks for at least one, which leaves open how often a single change publishes.
    QObject::connect(&store, &GridStore::layoutChanged, [&] { ++published; });
    store.add(QStringLiteral("weather"), 0);
    EXPECT_GE(published, 1);
    ASSERT_EQ(store.layout().instances.size(), 5u);
    const WidgetInstance& added = store.layout().instances.back();
    EXPECT_EQ(added.size, WidgetSize::wide);
    // The four default tiles fill row 0 and have orders 0 to 3, so the new one starts row 1 with
    // order 4.
    EXPECT_EQ(added.col, 0);
    EXPECT_EQ(added.row, 1);
    EXPECT_EQ(added.order, 4);
    EXPECT_FALSE(added.settings);
    EXPECT_EQ(fileLayout(), store.layout());
}

TEST_F(GridStoreTest, AddFindsNothingForUnknownKindsFullPagesAndImpossiblePages)
{
    writeLayout(filledRows(6));
    GridStore store(path());
    // A copy is needed here: a reference would compare the store with itself.
    const GridLayout before = store.layout();
    store.add(QStringLiteral("sunmoon"), 0);         // large: only row 7 is free
    store.add(QStringLiteral("Weather"), 1);         // unknown kind
    store.add(QStringLiteral("no_such_kind"), 1);
    store.add(QStringLiteral("weather"), -1);
    // Pages count from 0, so kMaxPageCount is already one past the last possible page. The largest
    // int below also has no page + 1 that fits, so the page must be refused before a new count is
    // computed.
    store.add(QStringLiteral("weather"), GridLayout::kMaxPageCount);
    store.add(QStringLiteral("weather"), std::numeric_limits<int>::max());
    EXPECT_EQ(store.layout(), before);

    store.add(QStringLiteral("weather"), 0);         // wide fits in row 7
    EXPECT_EQ(store.layout().instances.back().row, 7);
}

TEST_F(GridStoreTest, AddOnALaterPageRaisesThePageCountAndContinuesTheOrder)
{
    // The highest order counts across pages: the tile with 41 is on page 0, and the tile added to
    // page 5 still gets 42.
    writeLayout({make(WidgetSize::small, 0, 0, 41)}, 2);
    GridStore store(path());
    store.add(QStringLiteral("weather"), 5);
    EXPECT_EQ(store.layout().pageCount, 6);
    const WidgetInstance& added = store.layout().instances.back();
    EXPECT_EQ(added.page, 5);
    EXPECT_EQ(added.order, 42);
    EXPECT_EQ(added.col, 0);
    EXPECT_EQ(added.row, 0);
}

TEST_F(GridStoreTest, OrderAfterTheLargestIntStaysInRange)
{
    // One more than the largest int would overflow, and fromJson would reject the larger number.
    // The new tile therefore shares the order of the old one, and rereading leaves that tie alone.
    writeLayout({make(WidgetSize::small, 0, 0, std::numeric_limits<int>::max())});
    GridStore store(path());
    store.add(QStringLiteral("weather"), 0);
    EXPECT_EQ(store.layout().instances.back().order, std::numeric_limits<int>::max());
    GridStore reread(path());
    EXPECT_EQ(reread.layout(), store.layout());
}

TEST_F(GridStoreTest, PlaceClampsIntoTheGridAndRefusesOverlaps)
{
    const WidgetInstance wide = make(WidgetSize::wide, 0, 0, 0);
    const WidgetInstance blocker = make(WidgetSize::small, 0, 2, 1);
    const WidgetInstance otherPage = make(WidgetSize::large, 0, 4, 2, 1);
    writeLayout({wide, blocker, otherPage}, 2);
    GridStore store(path());

    // A wide tile covers two of the six columns, so its last possible column is 6 - 2 = 4. Column
    // 10 becomes 4 and row -3 becomes 0.
    EXPECT_TRUE(store.place(wide.id, 10, -3));
    EXPECT_EQ(byId(store, wide.id)->col, 4);
    EXPECT_EQ(byId(store, wide.id)->row, 0);
    EXPECT_EQ(fileLayout(), store.layout());

    EXPECT_FALSE(store.place(wide.id, 0, 2));        // covers the blocker
    EXPECT_EQ(byId(store, wide.id)->col, 4);
    EXPECT_TRUE(store.place(wide.id, 0, 4));         // the large tile lives on another page
    EXPECT_EQ(byId(store, wide.id)->page, 0);
    // The tile's own cells do not count as taken, otherwise it would block itself here.
    EXPECT_TRUE(store.place(wide.id, 0, 4));         // unchanged place still succeeds
    // The extreme values must be limited before a width or height is added to them, or the sum
    // would overflow. They end at column 0 and row 7.
    EXPECT_TRUE(store.place(wide.id, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    EXPECT_EQ(byId(store, wide.id)->col, 0);
    EXPECT_EQ(byId(store, wide.id)->row, 7);
    EXPECT_FALSE(store.place(QUuid::createUuid(), 0, 0));
}

TEST_F(GridStoreTest, SetSizeKeepsThePlaceThenTriesTheFirstFreeSlotThenGivesUp)
{
    // Small at column 5 growing to wide tries column 4 first.
    const WidgetInstance grow = make(WidgetSize::small, 5, 0, 0);
    writeLayout({grow});
    {
        // The block ends this store before the file is written again for the next case, which
        // starts with a new store.
        GridStore store(path());
        store.setSize(grow.id, WidgetSize::wide);
        EXPECT_EQ(byId(store, grow.id)->size, WidgetSize::wide);
        EXPECT_EQ(byId(store, grow.id)->col, 4);
        EXPECT_EQ(byId(store, grow.id)->row, 0);
        EXPECT_EQ(fileLayout(), store.layout());
    }
    // Column 4 taken: the first free two-cell slot of the page.
    const WidgetInstance left = make(WidgetSize::small, 4, 0, 1);
    // The local copy of grow is still small at column 5, because the first store changed only its
    // own instance. Columns 0 and 1 of row 0 are free, so the search ends there.
    writeLayout({grow, left});
    {
        GridStore store(path());
        store.setSize(grow.id, WidgetSize::wide);
        EXPECT_EQ(byId(store, grow.id)->size, WidgetSize::wide);
        EXPECT_EQ(byId(store, grow.id)->col, 0);
        EXPECT_EQ(byId(store, grow.id)->row, 0);
    }
    // No two-cell slot anywhere: stays small at column 5, nothing saved.
    const std::vector<WidgetInstance> full = filledRows(7);
    // Index 5 is row 0, column 5, the last cell of the first row.
    const QUuid corner = full[5].id;
    writeLayout(full);
    {
        GridStore store(path());
        const QByteArray before = fileBytes();
        store.setSize(corner, WidgetSize::wide);
        EXPECT_EQ(byId(store, corner)->size, WidgetSize::small);
        EXPECT_EQ(byId(store, corner)->col, 5);
        EXPECT_EQ(fileBytes(), before);
        store.setSize(QUuid::createUuid(), WidgetSize::huge);
        EXPECT_EQ(fileBytes(), before);
    }
}

TEST_F(GridStoreTest, RemoveUpdateAndAddPageSave)
{
    const WidgetInstance a = make(WidgetSize::small, 0, 0, 0);
    const WidgetInstance b = make(WidgetSize::small, 1, 0, 1);
    writeLayout({a, b});
    GridStore store(path());
    // Deleting the file makes the next save visible: if the file is there again, something wrote
    // it.
    QFile::remove(path());

    store.remove(QUuid::createUuid());               // unknown: the file is still rewritten
    ASSERT_TRUE(fileExists());
    EXPECT_EQ(fileLayout(), store.layout());
    EXPECT_EQ(store.layout().instances.size(), 2u);

    // update() finds the instance by its id and replaces all of it, so the caller changes a full
    // copy.
    WidgetInstance edited = b;
    edited.settings = std::map<QString, QString>{{QStringLiteral("colorMode"), QStringLiteral("theme")}};
    store.update(edited);
    EXPECT_EQ(*byId(store, b.id), edited);
    EXPECT_EQ(fileLayout(), store.layout());

    // The file is deleted again, and this time it must stay away: an unknown id and a negative
    // page are both refused without saving.
    QFile::remove(path());
    WidgetInstance stranger = edited;
    stranger.id = QUuid::createUuid();
    store.update(stranger);
    WidgetInstance badPage = edited;
    badPage.page = -1;
    store.update(badPage);
    EXPECT_FALSE(fileExists());
    EXPECT_EQ(byId(store, b.id)->page, 0);

    store.remove(a.id);
    EXPECT_EQ(store.layout().instances.size(), 1u);
    EXPECT_EQ(store.layout().pageCount, 1);

    // addPage() returns the index of the new page, which is the old count. One page gives 1, then
    // two pages give 2, and the file ends with a count of 3.
    EXPECT_EQ(store.addPage(), 1);
    EXPECT_EQ(store.addPage(), 2);
    EXPECT_EQ(fileLayout()->pageCount, 3);
}

TEST_F(GridStoreTest, AddPageStopsAtTheLargestPageCount)
{
    writeLayout({}, GridLayout::kMaxPageCount - 1);
    GridStore store(path());
    // From 99 pages the first call adds the page with index 99. The second cannot add more and
    // returns that last index again. A count of 101 would make the saved file unreadable to
    // fromJson.
    EXPECT_EQ(store.addPage(), GridLayout::kMaxPageCount - 1);
    EXPECT_EQ(store.addPage(), GridLayout::kMaxPageCount - 1);
    EXPECT_EQ(store.layout().pageCount, GridLayout::kMaxPageCount);
    ASSERT_TRUE(fileLayout());
    EXPECT_EQ(fileLayout()->pageCount, GridLayout::kMaxPageCount);
}

TEST_F(GridStoreTest, InstancesOfAPageComeByRowThenColumnStably)
{
    // This tile is never written to the file, so the store does not know its id and size() has
    // nothing to return.
    const WidgetInstance unplaced = make(WidgetSize::huge, 0, 0, 9);
    // On page 0 the orders rise along the list while the places run the other way. The expected
    // result is the reverse of the list, so row and column decide, not order.
    std::vector<WidgetInstance> list = {make(WidgetSize::small, 3, 1, 0), make(WidgetSize::small, 0, 1, 1),
                                        make(WidgetSize::small, 5, 0, 2), make(WidgetSize::small, 0, 0, 3, 1)};
    writeLayout(list, 2);
    GridStore store(path());
    const auto page0 = store.instances(0);
    ASSERT_EQ(page0.size(), 3u);
    EXPECT_EQ(page0[0].id, list[2].id);
    EXPECT_EQ(page0[1].id, list[1].id);
    EXPECT_EQ(page0[2].id, list[0].id);
    EXPECT_EQ(store.instances(1).size(), 1u);
    EXPECT_TRUE(store.instances(7).empty());
    EXPECT_EQ(store.size(list[3].id), WidgetSize::small);
    EXPECT_FALSE(store.size(unplaced.id));
}

TEST_F(GridStoreTest, DisplayRowsLeaveOneFreeRowWithinThreeToEight)
{
    // The count is the number of rows down to the lowest tile plus one free row, held between 3
    // and 8. A small tile in row 2 gives 3 + 1 = 4, the tall one covers rows 4 and 5 and gives 7,
    // and a tile in row 7 would give 9 but stops at 8.
    const struct {
        std::vector<WidgetInstance> list;
        int rows;
    } cases[] = {
        {{}, 3},
        {{make(WidgetSize::small, 0, 0)}, 3},
        {{make(WidgetSize::small, 0, 2)}, 4},
        {{make(WidgetSize::tall, 0, 4)}, 7},
        {{make(WidgetSize::small, 5, 7)}, 8},
        {{make(WidgetSize::small, 0, 0, 0, 1), make(WidgetSize::small, 0, 7, 0, 1)}, 3}, // other page
    };
    for (const auto& c : cases) {
        writeLayout(c.list, 2);
        GridStore store(path());
        EXPECT_EQ(store.displayRows(0), c.rows);
    }
    // Positions written back through update are not checked; the row count stays in range.
    writeLayout({make(WidgetSize::small, 0, 0)});
    GridStore store(path());
    WidgetInstance far = store.layout().instances.front();
    // Adding a height to this row would overflow an int, so the limit of 8 has to hold without
    // relying on that sum.
    far.row = std::numeric_limits<int>::max();
    store.update(far);
    EXPECT_EQ(store.displayRows(0), 8);
}

TEST_F(GridStoreTest, FirstFreeSlotFillsRowsLeftToRightAndSkipsTheExcludedInstance)
{
    const WidgetInstance a = make(WidgetSize::wide, 0, 0, 0);
    const WidgetInstance b = make(WidgetSize::small, 3, 0, 1);
    writeLayout({a, b});
    GridStore store(path());
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    // Row 0 has columns 2, 4 and 5 free, so a small tile gets 2 and a wide one needs 4 and 5.
    EXPECT_EQ(store.firstFreeSlot(WidgetSize::small, 0), (GridCell{2, 0}));
    EXPECT_EQ(store.firstFreeSlot(WidgetSize::wide, 0), (GridCell{4, 0}));
    EXPECT_EQ(store.firstFreeSlot(WidgetSize::banner, 0), (GridCell{0, 1}));
    // A banner is too wide for columns 4 and 5, so it first goes to row 1. Leaving out b frees
    // columns 2 to 5, and it fits from column 2.
    EXPECT_EQ(store.firstFreeSlot(WidgetSize::banner, 0, b.id), (GridCell{2, 0}));
    // Page 3 does not exist yet and is searched as an empty page.
    EXPECT_EQ(store.firstFreeSlot(WidgetSize::huge, 3), (GridCell{0, 0}));
}

TEST_F(GridStoreTest, LoadingRepairsOverlapsAndTilesOutsideTheGridOnce)
{
    // Two on one cell: the smaller order keeps it whatever the list order.
    const WidgetInstance newer = make(WidgetSize::small, 0, 0, 5);
    const WidgetInstance older = make(WidgetSize::small, 0, 0, 1);
    const WidgetInstance sticksOut = make(WidgetSize::wide, 5, 0, 2);
    const WidgetInstance unplaced = make(WidgetSize::small, -1, -1, 0);
    const WidgetInstance far = make(WidgetSize::small, std::numeric_limits<int>::max(), 3, 7);
    const WidgetInstance fine = make(WidgetSize::small, 0, 0, 0, 1);
    writeLayout({newer, older, sticksOut, unplaced, far, fine}, 2);
    // The older tile keeps (0, 0). The others take the first free slot in turn: newer gets column
    // 1, the wide tile 2 and 3, far gets 4 and unplaced 5, which fills row 0.
    GridStore store(path());
    EXPECT_EQ(byId(store, older.id)->col, 0);
    EXPECT_EQ(byId(store, older.id)->row, 0);
    // Repairs in sort order: placed by row, column, order (newer, sticks-out, far), then unplaced.
    EXPECT_EQ(byId(store, newer.id)->col, 1);
    EXPECT_EQ(byId(store, sticksOut.id)->col, 2);
    EXPECT_EQ(byId(store, far.id)->col, 4);
    EXPECT_EQ(byId(store, unplaced.id)->col, 5);
    EXPECT_EQ(byId(store, unplaced.id)->row, 0);
    EXPECT_EQ(*byId(store, fine.id), fine);
    EXPECT_EQ(store.layout().instances[0].id, newer.id); // list order never changes
    EXPECT_EQ(fileLayout(), store.layout());

    // A clean layout is not rewritten.
    const QByteArray repaired = fileBytes();
    QFile::remove(path());
    writeFile(repaired);
    // The time is read after the test's own write. Equal bytes alone would not reveal that the
    // store had saved the same content again.
    const QDateTime before = QFileInfo(path()).lastModified();
    GridStore again(path());
    EXPECT_EQ(again.layout(), store.layout());
    EXPECT_EQ(fileBytes(), repaired);
    EXPECT_EQ(QFileInfo(path()).lastModified(), before);
}

TEST_F(GridStoreTest, LoadingRepairsInTurnAndUnplacesWhatDoesNotFit)
{
    // A full page plus one newer tile on (2, 2): the newer tile takes the next free cell among
    // the tiles kept so far, each later tile it covers moves on in turn, and the last one no
    // longer fits anywhere.
    std::vector<WidgetInstance> list = filledRows(7);
    const WidgetInstance extra = make(WidgetSize::small, 2, 2, 99);
    list.push_back(extra);
    writeLayout(list);
    GridStore store(path());
    // The tile already at (2, 2) has order 14 against 99 and stays, so the extra one moves to (3,
    // 2). That pushes the next tile to column 4, and so on row by row, until the tile of (5, 7)
    // has no cell left and gets -1, -1.
    EXPECT_EQ(byId(store, extra.id)->col, 3);
    EXPECT_EQ(byId(store, extra.id)->row, 2);
    EXPECT_EQ(byId(store, list[2 * 6 + 3].id)->col, 4);
    EXPECT_EQ(byId(store, list[3 * 6 + 0].id)->col, 1);
    const WidgetInstance* last = byId(store, list[47].id);
    EXPECT_EQ(last->col, -1);
    EXPECT_EQ(last->row, -1);
    // A tile without a place still belongs to its page. Its row of -1 sorts before row 0, so it
    // comes first here, although repair at load handles such tiles last.
    EXPECT_EQ(store.instances(0).front().id, last->id);
    EXPECT_EQ(fileLayout(), store.layout());
}

TEST_F(GridStoreTest, AnUnreadableFileIsKeptAsideBeforeTheFirstSave)
{
    writeFile("{\"instances\":[{\"id\":\"x\"}]}");
    // The capture starts before the store is created, so a message logged during loading would be
    // caught. None is expected until the first save.
    LogCapture cap;
    GridStore store(path());
    EXPECT_EQ(store.layout().instances.size(), 4u);
    EXPECT_EQ(fileBytes(), "{\"instances\":[{\"id\":\"x\"}]}");
    EXPECT_TRUE(cap.records().empty());

    // The first save would overwrite the only copy of the old content, so the file has to be set
    // aside before the new layout is written.
    store.addPage();
    QFile aside(path() + QStringLiteral(".unreadable"));
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), "{\"instances\":[{\"id\":\"x\"}]}");
    EXPECT_EQ(fileLayout(), store.layout());
    EXPECT_EQ(cap.records().size(), 1u);
    EXPECT_TRUE(cap.contains(QStringLiteral("Kept unreadable grid.json as grid.json.unreadable"), QStringLiteral("Grid")));
}

// An id used twice: each tile stays drawn in a cell of its own, the later one gets a fresh id
// (saved once at load), and removing one leaves the other.
TEST_F(GridStoreTest, RepeatedIdsGetFreshOnesAtLoad)
{
    WidgetInstance first = make(WidgetSize::small, 0, 0, 0);
    // This tile shares both the id and the cell of the first, so it needs a new id and a new
    // place. The third shares only the id and keeps column 2.
    WidgetInstance second = make(WidgetSize::small, 0, 0, 1);
    second.id = first.id;
    WidgetInstance third = make(WidgetSize::small, 2, 0, 2);
    third.id = first.id;
    const WidgetInstance other = make(WidgetSize::small, 3, 0, 3);
    writeLayout({first, second, third, other});

    GridStore store(path());
    const auto& list = store.layout().instances;
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].id, first.id);
    EXPECT_NE(list[1].id, first.id);
    EXPECT_NE(list[2].id, first.id);
    EXPECT_NE(list[1].id, list[2].id);
    EXPECT_EQ(list[3], other);
    EXPECT_EQ(list[2].col, 2); // only the id changed
    EXPECT_NE(list[1].col, list[0].col);
    EXPECT_EQ(fileLayout(), store.layout());

    // New ids are random, so a second round of replacing would change the bytes. Equal bytes show
    // that the first repair was saved and is complete.
    const QByteArray saved = fileBytes();
    GridStore again(path());
    EXPECT_EQ(again.layout(), store.layout());
    EXPECT_EQ(fileBytes(), saved);

    // Just one tile carries this id now, so four tiles become three.
    again.remove(first.id);
    EXPECT_EQ(again.layout().instances.size(), 3u);
    EXPECT_EQ(again.instances(0).size(), 3u);
}

// A save that fails says why, and the next change saves again.
TEST_F(GridStoreTest, FailedSaveIsLoggedAndRetriedAtTheNextChange)
{
    const QString blocked = dir.filePath(QStringLiteral("blocked"));
    {
        QFile f(blocked);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)); // a file where the folder should be
    }
    const QString file = blocked + QStringLiteral("/grid.json");
    // The store is created before the capture, so the single record expected below comes from
    // addPage() and not from loading.
    GridStore store(file);
    LogCapture cap;
    store.addPage();
    // The change stays in memory although it could not be saved, so the next save includes it too.
    EXPECT_EQ(store.layout().pageCount, 2);
    ASSERT_EQ(cap.records().size(), 1u);
    EXPECT_EQ(cap.records()[0].level, LogLevel::error);
    EXPECT_TRUE(cap.records()[0].message.startsWith(QStringLiteral("Failed to save grid: ")));
    // The text after the prefix depends on the system, so the test only requires that a reason
    // follows.
    EXPECT_GT(cap.records()[0].message.size(), QStringLiteral("Failed to save grid: ").size());

    // With the blocking file gone the folder still does not exist, so the save has to create it.
    // The saved count is 3: the first page, the one whose save failed and the new one.
    QFile::remove(blocked);
    store.addPage();
    // fileBytes() reads grid.json directly in the temporary folder, so this path needs a reader of
    // its own.
    const std::optional<GridLayout> saved = GridLayout::fromJson([&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->pageCount, 3);
}
