/*
 * Checks a persistent list of pinned desktop entries: adding by URL, removing by id, loading,
 * decoding and launching. Every test works on a launcher.json in its own temporary directory and
 * on a fake source of entries, so the bytes on disk can be compared with what the store holds in
 * memory. A second store built on the same file stands in for a restart. The fake also counts
 * reads and logs launches, which shows when the store went back to its source.
 */
#include "Services/Desktop/PinnedAppsStore.h"

#include "support/ToolFakes.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The member order matters: file is initialised from dir, so dir has to be declared first.
struct LauncherFixture : ::testing::Test {
    QTemporaryDir dir;
    QString file = dir.filePath("launcher.json");
    FakeDesktopEntries entries;

    LauncherFixture()
    {
        // The tests also pin broken.desktop, which is left out of this table on purpose so that it
        // counts as unreadable.
        entries.entries.insert("/usr/share/applications/editor.desktop", DesktopEntry{true, "Text Editor", "editor", false});
        entries.entries.insert("/opt/tools/unnamed.desktop", DesktopEntry{true, "", "", false});
        entries.entries.insert("/opt/tools/hidden.desktop", DesktopEntry{true, "Helper", "", true});
    }
    static QUrl url(const char* path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); }
};

} // namespace

TEST_F(LauncherFixture, PinsEntryFilesOnceUnderTheirNames)
{
    PinnedAppsStore store(entries, file);
    QSignalSpy changes(&store, &PinnedAppsStore::appsChanged);
    store.add(url("/usr/share/applications/editor.desktop"));
    store.add(url("/opt/tools/unnamed.desktop"));
    store.add(url("/opt/tools/hidden.desktop"));
    store.add(url("/opt/tools/broken.desktop"));  // unreadable entries are pinned, shown broken
    // Taken after the fourth add; the three adds that follow must leave these bytes and the signal
    // count of 4 unchanged.
    const QByteArray written = TestFiles::read(file);
    store.add(url("/usr/share/applications/editor.desktop")); // again: nothing, no write
    store.add(url("/usr/bin/editor"));                        // no entry file
    store.add(QUrl("https://example.invalid/editor.desktop")); // no local file
    EXPECT_EQ(changes.count(), 4);
    EXPECT_EQ(TestFiles::read(file), written);

    QStringList names, paths;
    for (const PinnedApp& app : store.apps()) {
        names << app.name;
        paths << app.path;
    }
    // The entry with an empty name and the unreadable one both fall back to the file name without
    // its suffix, as in /opt/tools/unnamed.desktop giving "unnamed".
    EXPECT_EQ(names, QStringList({"Text Editor", "unnamed", "Helper", "broken"}));
    EXPECT_EQ(paths.first(), "/usr/share/applications/editor.desktop");

    // After a restart: the same entries with the same ids, in the same order.
    PinnedAppsStore again(entries, file);
    EXPECT_EQ(again.apps(), store.apps());
    const QJsonArray array = QJsonDocument::fromJson(written).array();
    ASSERT_EQ(array.size(), 4);
    // QJsonObject returns its keys sorted, so this pins the exact set of keys and not the order
    // they were written in.
    EXPECT_EQ(array[0].toObject().keys(), QStringList({"id", "name", "path"}));
    // QUuid prints lower case by itself, so an upper-case id has to be produced deliberately when
    // saving.
    EXPECT_EQ(array[0].toObject()["id"].toString(), array[0].toObject()["id"].toString().toUpper());
}

TEST_F(LauncherFixture, RemovesByIdAndRewritesAlsoForAnUnknownId)
{
    PinnedAppsStore store(entries, file);
    store.add(url("/usr/share/applications/editor.desktop"));
    store.add(url("/opt/tools/unnamed.desktop"));
    store.add(url("/opt/tools/hidden.desktop"));
    store.remove(store.apps()[1].id);
    ASSERT_EQ(store.apps().size(), 2);
    EXPECT_EQ(store.apps()[0].name, "Text Editor");
    EXPECT_EQ(store.apps()[1].name, "Helper");

    // With the file gone, the decode below can only match if removing an unknown id wrote the list
    // again.
    QFile::remove(file);
    store.remove(QUuid::createUuid());
    EXPECT_EQ(store.apps().size(), 2);
    EXPECT_EQ(PinnedAppsStore::decode(TestFiles::read(file)), store.apps());
}

TEST_F(LauncherFixture, AnUndecodableFileLoadsEmptyAndIsKeptAsideBeforeTheFirstWrite)
{
    const QByteArray cases[] = {
        R"([{"id":"8C1D2A3E-0000-4000-8000-000000000001","path":"/a.desktop"}])",   // no name
        R"([{"id":"{8C1D2A3E-0000-4000-8000-000000000001}","path":"/a.desktop","name":"A"}])", // braces
        R"({"id":"8C1D2A3E-0000-4000-8000-000000000001"})",
        "not json",
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toStdString());
        // The cases share one directory, so a copy set aside by the previous case would otherwise
        // satisfy the check on this one.
        QFile::remove(file);
        QFile::remove(file + ".unreadable");
        TestFiles::write(file, bytes);
        PinnedAppsStore store(entries, file);
        EXPECT_TRUE(store.apps().isEmpty());
        EXPECT_EQ(TestFiles::read(file), bytes); // loading never writes
        store.add(url("/usr/share/applications/editor.desktop"));
        EXPECT_EQ(TestFiles::read(file + ".unreadable"), bytes);
        EXPECT_EQ(PinnedAppsStore::decode(TestFiles::read(file))->size(), 1);
    }
    // Either letter case reads; other keys are ignored.
    const auto read = PinnedAppsStore::decode(
        R"([{"id":"8c1d2a3e-0000-4000-8000-00000000000a","path":"/a.desktop","name":"A","extra":1}])");
    ASSERT_TRUE(read);
    // QUuid compares by value, so the letter case of the stored text plays no part here.
    EXPECT_EQ(read->first().id, QUuid("8C1D2A3E-0000-4000-8000-00000000000A"));
}

TEST_F(LauncherFixture, LaunchesOnlyEntriesThatRead)
{
    PinnedAppsStore store(entries, file);
    store.add(url("/usr/share/applications/editor.desktop"));
    store.add(url("/opt/tools/broken.desktop"));
    EXPECT_TRUE(store.launch(store.apps()[0]));
    EXPECT_FALSE(store.launch(store.apps()[1]));
    EXPECT_EQ(entries.launched, QStringList({"/usr/share/applications/editor.desktop"}));
    // Each path is read once while the store lives.
    const int reads = entries.reads;
    // Both calls must be answered from what the store already read, so the counter stays where it
    // was.
    store.entry("/usr/share/applications/editor.desktop");
    store.launch(store.apps()[0]);
    EXPECT_EQ(entries.reads, reads);
}
