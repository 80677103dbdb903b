/*
 * Exercises ShelfStore against real files in a temporary directory: which URLs an add accepts,
 * what gets written and which files a load accepts. A test builds a ShelfFixture, opens a store on
 * its path and, where persistence matters, opens another store on the same path to read back what
 * the first one wrote. Several tests delete shelf.json halfway, so that its mere existence
 * afterwards proves a later write. ChangeCounter listens to itemsChanged and separates a published
 * change from a silent refusal.
 */
#include "Services/Desktop/ShelfStore.h"

#include "Platform/Core/Log.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Keeps the store's order and drops the ids, which are generated on add and so cannot be written
// into an expected list. The list is returned by value, so it may be taken from a temporary store,
// as in paths(ShelfStore(fx.file)).
QStringList paths(const ShelfStore& store)
{
    QStringList out;
    for (const ShelfItem& item : store.items())
        out << item.path;
    return out;
}

// Counts the publications of the shelf.
struct ChangeCounter {
    int count = 0;
    // The connection captures this and is not undone here, so the counter has to stay alive and in
    // place while the store can still emit.
    explicit ChangeCounter(ShelfStore& store)
    {
        QObject::connect(&store, &ShelfStore::itemsChanged, [this] { ++count; });
    }
};

// dir must be declared before file, because the initializer of file asks it for the path. Only the
// directory exists at first; a test that needs an existing shelf.json writes it before it
// constructs the store.
struct ShelfFixture {
    QTemporaryDir dir;
    QString file = dir.filePath("shelf.json");
};

} // namespace

TEST(ShelfStore, AddedPathsAreSavedInOrderAndComeBackWithTheirIds)
{
    ShelfFixture fx;
    // Lives outside the inner block so that the items can still be compared after the store that
    // made them is destroyed.
    QList<ShelfItem> before;
    {
        ShelfStore store(fx.file);
        EXPECT_TRUE(store.items().isEmpty());
        EXPECT_FALSE(QFile::exists(fx.file)); // loading writes nothing
        ChangeCounter changed(store);
        store.add(QUrl::fromLocalFile("/home/me/b.txt"));
        store.add(QUrl("file:///home/me/My%20Folder/"));
        store.add(QUrl::fromLocalFile("/home/me/a.txt"));
        EXPECT_EQ(changed.count, 3);
        // Insertion order is kept, not sorted: b.txt stays ahead of a.txt. The folder URL loses
        // its trailing slash and its %20 becomes a space.
        EXPECT_EQ(paths(store), (QStringList{"/home/me/b.txt", "/home/me/My Folder", "/home/me/a.txt"}));
        before = store.items();
    }
    // Compact JSON, ids as upper-case hyphenated text.
    const QByteArray bytes = TestFiles::read(fx.file);
    EXPECT_FALSE(bytes.contains('\n'));
    EXPECT_FALSE(bytes.contains(": "));
    const QJsonArray array = QJsonDocument::fromJson(bytes).array();
    // This has to stop the test on failure: with an empty array the loop below would check nothing
    // and pass.
    ASSERT_EQ(array.size(), 3);
    const QRegularExpression upper("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    for (const QJsonValue& v : array) {
        // QJsonObject returns its keys sorted, so this pins down the exact set of fields and says
        // nothing about their order in the file.
        EXPECT_EQ(v.toObject().keys(), (QStringList{"id", "path"}));
        EXPECT_TRUE(upper.match(v.toObject().value("id").toString()).hasMatch());
    }

    ShelfStore reopened(fx.file);
    EXPECT_EQ(reopened.items(), before);
}

TEST(ShelfStore, RejectedUrlsChangeAndWriteNothing)
{
    ShelfFixture fx;
    ShelfStore store(fx.file);
    store.add(QUrl::fromLocalFile(QString::fromUtf8("/home/me/Caf\xC3\xA9.txt"))); // composed é
    ASSERT_EQ(store.items().size(), 1);
    QFile::remove(fx.file); // any write from here on would bring it back

    // The first two spell the path already on the shelf and are refused as duplicates; the others
    // do not give an absolute path on this machine.
    const QUrl rejected[] = {
        QUrl::fromLocalFile(QString::fromUtf8("/home/me/Caf\xC3\xA9.txt")),   // the same path
        QUrl("file:///home/me/Caf%C3%A9.txt"),                              // the same, escaped
        QUrl("https://example.org/file.txt"),
        QUrl("mailto:me@example.org"),
        QUrl("file://fileserver/share/report.pdf"), // not on this machine
        QUrl("file:relative/path.txt"),
        QUrl(),
    };
    // Attached after the first add, so the expected count of 0 covers the rejected URLs alone.
    ChangeCounter changed(store);
    for (const QUrl& url : rejected)
        store.add(url);
    EXPECT_EQ(store.items().size(), 1);
    EXPECT_EQ(changed.count, 0);
    EXPECT_FALSE(QFile::exists(fx.file));
}

TEST(ShelfStore, RemoveKeepsTheOrderAndAlwaysSaves)
{
    ShelfFixture fx;
    ShelfStore store(fx.file);
    for (const char* p : {"/a", "/b", "/c"})
        store.add(QUrl::fromLocalFile(p));
    // Removal goes by id, not by path or position, so the id has to be fetched before the list
    // shifts.
    const QUuid middle = store.items().at(1).id;

    ChangeCounter changed(store);
    store.remove(middle);
    EXPECT_EQ(paths(store), (QStringList{"/a", "/c"}));
    EXPECT_EQ(paths(ShelfStore(fx.file)), (QStringList{"/a", "/c"}));

    // With the file gone, the reopened store further down can only find /a and /c if the removal
    // that matches nothing wrote the whole list again.
    QFile::remove(fx.file);
    store.remove(QUuid::createUuid()); // matches nothing, still publishes and rewrites
    EXPECT_EQ(paths(store), (QStringList{"/a", "/c"}));
    // One publication for the removal of /b and one for the unknown id.
    EXPECT_EQ(changed.count, 2);
    EXPECT_EQ(paths(ShelfStore(fx.file)), (QStringList{"/a", "/c"}));
}

TEST(ShelfStore, LoadingTakesTheWholeFileOrNothing)
{
    const QByteArray id1 = "0f8fad5b-d9cb-469f-a165-70867728950e"; // lower case is accepted
    const QByteArray id2 = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";
    // Most rows spoil one detail of a valid file. One bad entry empties the whole result: in the
    // third row the first entry is valid, yet /x is not loaded either.
    const struct {
        QByteArray json;
        QStringList paths;
    } cases[] = {
        {"[{\"path\":\"/x\",\"id\":\"" + id1 + "\",\"extra\":1},{\"id\":\"" + id2 + "\",\"path\":\"/y\"}]",
         {"/x", "/y"}},
        {"[]", {}},
        {"[{\"id\":\"" + id1 + "\",\"path\":\"/x\"},{\"id\":\"" + id2 + "\"}]", {}},          // one without path
        {"[{\"id\":\"{" + id1 + "}\",\"path\":\"/x\"}]", {}},                                // braces
        {"[{\"id\":\"not-a-uuid\",\"path\":\"/x\"}]", {}},
        {"[{\"id\":\"0f8fad5bd-9cb-469f-a165-70867728950e\",\"path\":\"/x\"}]", {}},  // a hyphen moved
        {"[{\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950g\",\"path\":\"/x\"}]", {}},  // not hex
        {"[{\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950\",\"path\":\"/x\"}]", {}},   // one short
        {"[{\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950ee\",\"path\":\"/x\"}]", {}}, // one long
        {"[{\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950\\n\",\"path\":\"/x\"}]", {}}, // line break
        {"[{\"id\":\"0f8fad5b d9cb-469f-a165-70867728950e\",\"path\":\"/x\"}]", {}},  // space
        {"[{\"id\":\"" + id1 + "\",\"path\":7}]", {}},
        {"{\"id\":\"" + id1 + "\",\"path\":\"/x\"}", {}},                                   // not an array
        {"[\"/x\"]", {}},
        {"not json", {}},
    };
    // A new fixture for each row keeps a file left by one case from influencing the next.
    for (const auto& c : cases) {
        ShelfFixture fx;
        TestFiles::write(fx.file, c.json);
        ShelfStore store(fx.file);
        EXPECT_EQ(paths(store), c.paths) << c.json.toStdString();
        // Comparing raw bytes also catches a rewrite that keeps the meaning: saving the first row
        // again would turn the lower-case id to upper case and so differ.
        EXPECT_EQ(TestFiles::read(fx.file), c.json) << "loading must not write";
    }
}

TEST(ShelfStore, DuplicatesFromTheFileStayAndBlockAnotherAdd)
{
    ShelfFixture fx;
    // Two different ids share /x. Paths are checked for repeats on add, not on load.
    TestFiles::write(fx.file, "[{\"id\":\"7C9E6679-7425-40DE-944B-E07FC1F90AE7\",\"path\":\"/x\"},"
                      "{\"id\":\"0F8FAD5B-D9CB-469F-A165-70867728950E\",\"path\":\"/x\"}]");
    ShelfStore store(fx.file);
    EXPECT_EQ(paths(store), (QStringList{"/x", "/x"}));
    store.add(QUrl::fromLocalFile("/x"));
    // Still 2: the add neither appends a third /x nor folds the loaded pair into one.
    EXPECT_EQ(store.items().size(), 2);
}

TEST(ShelfStore, UndecodableFileIsKeptAsideBeforeTheFirstSave)
{
    ShelfFixture fx;
    // This is well-formed JSON whose entry lacks a path, so being kept aside does not depend on a
    // syntax error.
    const QByteArray broken = "[{\"id\":\"7C9E6679-7425-40DE-944B-E07FC1F90AE7\"}]";
    TestFiles::write(fx.file, broken);
    ShelfStore store(fx.file);
    EXPECT_TRUE(store.items().isEmpty());

    // Set up after the load, since the message is expected from the first save and not from
    // reading.
    LogCapture cap;
    store.add(QUrl::fromLocalFile("/home/me/new.txt"));
    EXPECT_EQ(TestFiles::read(fx.file + ".unreadable"), broken);
    EXPECT_EQ(paths(ShelfStore(fx.file)), QStringList{"/home/me/new.txt"});
    EXPECT_TRUE(cap.contains("Kept unreadable shelf.json as shelf.json.unreadable", "Shelf"));

    // Only the first save keeps the file aside; the next ones replace shelf.json as usual.
    store.add(QUrl::fromLocalFile("/home/me/other.txt"));
    // Keeping the file aside a second time would replace these bytes with the one-item list saved
    // by the first add.
    EXPECT_EQ(TestFiles::read(fx.file + ".unreadable"), broken);
}

// Paths are kept exactly as the file system knows them: a name that text cannot hold byte for byte
// is refused with a log line instead of being stored as some other name, and two spellings of one
// letter are two files.
TEST(ShelfStore, PathsAreStoredExactlyOrNotAtAll)
{
    ShelfFixture fx;
    ShelfStore store(fx.file);
    LogCapture cap;
    // Given as encoded bytes because three of these names are not valid UTF-8, and a QString could
    // not carry them unchanged.
    const QUrl refused[] = {
        QUrl::fromEncoded("file:///home/me/caf%E9.txt"),       // Latin-1 name
        QUrl::fromEncoded("file:///home/me/bad%C3%28.txt"),    // broken UTF-8 sequence
        QUrl::fromEncoded("file:///home/me/a%00b.txt"),        // NUL byte
        QUrl::fromEncoded("file:///home/me/%ED%A0%80.txt"),    // encoded surrogate
    };
    for (const QUrl& url : refused)
        store.add(url);
    EXPECT_TRUE(store.items().isEmpty());
    EXPECT_FALSE(QFile::exists(fx.file));
    // Four URLs, four records: a refusal is neither silent nor logged twice.
    EXPECT_EQ(cap.records().size(), std::size(refused));
    for (const LogRecord& r : cap.records())
        EXPECT_TRUE(r.message.startsWith("Not adding /home/me/")) << r.message.toStdString();

    // The two names look alike on screen but differ in bytes, C3 A9 against 65 CC 81. Any Unicode
    // normalization on the way would make the second add a duplicate of the first.
    store.add(QUrl::fromLocalFile(QString::fromUtf8("/home/me/Caf\xC3\xA9.txt")));  // composed
    store.add(QUrl::fromLocalFile(QString::fromUtf8("/home/me/Cafe\xCC\x81.txt"))); // e + combining acute
    // Percent escapes are decoded exactly once: %25 gives a percent sign and %20 a space, hence
    // "50% off.txt".
    store.add(QUrl::fromEncoded("file:///home/me/50%25%20off.txt"));
    // Read through a new store, so the spelling has to survive both saving and loading.
    EXPECT_EQ(paths(ShelfStore(fx.file)),
              (QStringList{QString::fromUtf8("/home/me/Caf\xC3\xA9.txt"), QString::fromUtf8("/home/me/Cafe\xCC\x81.txt"),
                           "/home/me/50% off.txt"}));
}
