#include "Notch/NotchContentView.h"
#include "Notch/NotchHeaderView.h"
#include "Notch/StoreGraph.h"
#include "Platform/Files/SaveHealth.h"
#include "Platform/Files/UserDefaults.h"
#include "Services/Core/AppSettings.h"
#include "Services/Desktop/PinnedAppsStore.h"
#include "Services/Desktop/ShelfStore.h"
#include "Services/Desktop/ShortcutsStore.h"
#include "Services/Notes/NotesStore.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Grid/GridStore.h"
#include "support/ControllerFixture.h"
#include "support/FakePlatform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A data folder that cannot be written into: a plain file stands where the folder belongs. (A
// folder's mode would not do: the tests may run as root, whom modes do not stop.) mend() puts
// the folder in its place.
struct UnwritableFolder {
    QTemporaryDir root;
    QString name;
    explicit UnwritableFolder(QString within = {}) : name(within.isEmpty() ? QStringLiteral("data") : within + "/data")
    {
        EXPECT_TRUE(QDir(root.path()).mkpath(QFileInfo(path()).path()));
        QFile blocker(path());
        EXPECT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    QString path() const { return root.filePath(name); }
    void mend() const
    {
        ASSERT_TRUE(QFile::remove(path()));
        ASSERT_TRUE(QDir().mkpath(path()));
    }
};

} // namespace

// Whichever store's file cannot be written, the user is told once, however often its writes fail,
// and once more when a write of it works again; nothing else is said.
TEST(SaveHealth, EveryStoreSaysOnceThatItCannotSaveAndOnceThatItCanAgain)
{
    const struct Row {
        const char* file;
        std::function<void(StoreGraph&, int)> change;
    } rows[] = {
        {"note.txt",
         [](StoreGraph& g, int n) {
             g.notes->setText(QStringLiteral("note %1").arg(n));
             g.notes->flush();
         }},
        {"grid.json", [](StoreGraph& g, int) { g.grid->addPage(); }},
        {"theme.json",
         [](StoreGraph& g, int n) {
             Theme edited = g.theme->current();
             edited.accent = ThemeColor{0.1 * n, 0, 0, 1};
             g.theme->setCurrent(edited);
         }},
        {"shelf.json", [](StoreGraph& g, int n) { g.shelf->add(QUrl::fromLocalFile(QStringLiteral("/tmp/parked-%1").arg(n))); }},
        {"launcher.json",
         [](StoreGraph& g, int n) {
             g.pinnedApps->add(QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/app-%1.desktop").arg(n)));
         }},
        {"shortcuts.json", [](StoreGraph& g, int n) { g.shortcuts->add(QStringLiteral("Shortcut %1").arg(n)); }},
        {"defaults.json", [](StoreGraph& g, int n) { g.platform.defaults->setInteger(QStringLiteral("test.count"), n); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.file);
        const UnwritableFolder data;
        FakePlatform fake;
        fake.dataFolder = data.path();
        fake.defaults = std::make_shared<UserDefaults>(QDir(data.path()).filePath(QStringLiteral("defaults.json")), nullptr,
                                                       StoredFile::Access::readWrite, fake.saveHealth.get());
        StoreGraph graph(fake.services());
        const QString path = QDir(data.path()).filePath(QString::fromLatin1(row.file));
        ASSERT_TRUE(fake.saveNotices.isEmpty()) << fake.saveNotices.join('\n').toStdString();

        row.change(graph, 1);
        row.change(graph, 2);
        ASSERT_TRUE(fake.saveHealth->isFailing());
        EXPECT_EQ(fake.saveHealth->failedPath(), path);
        EXPECT_EQ(fake.saveHealth->failedFolder(), data.path());
        EXPECT_FALSE(fake.saveHealth->reason().isEmpty());
        ASSERT_EQ(fake.saveNotices.size(), 1) << fake.saveNotices.join('\n').toStdString();
        EXPECT_TRUE(fake.saveNotices[0].contains(path)) << fake.saveNotices[0].toStdString();

        data.mend();
        row.change(graph, 3);
        row.change(graph, 4);
        EXPECT_FALSE(fake.saveHealth->isFailing());
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(fake.saveNotices, (QStringList{fake.saveNotices.value(0), SaveHealth::recoveredLine()}));
    }
}

// Saving works again only once every file that could not be written has been written: a store
// that failed keeps its old file until its next write.
TEST(SaveHealth, WorksAgainOnlyWhenEveryFailedFileIsWritten)
{
    QStringList notices;
    SaveHealth health([&notices](const QString& line) { notices << line; });
    int changes = 0;
    QObject::connect(&health, &SaveHealth::changed, [&changes] { ++changes; });
    health.failed(QStringLiteral("/data/grid.json"), QStringLiteral("No space left on device"));
    health.failed(QStringLiteral("/data/note.txt"), QStringLiteral("No space left on device"));
    health.succeeded(QStringLiteral("/config/defaults.json")); // never failed
    health.succeeded(QStringLiteral("/data/grid.json"));
    EXPECT_TRUE(health.isFailing());
    EXPECT_EQ(health.failedPath(), QStringLiteral("/data/note.txt"));
    EXPECT_EQ(changes, 1);
    health.succeeded(QStringLiteral("/data/note.txt"));
    EXPECT_FALSE(health.isFailing());
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(notices, (QStringList{SaveHealth::failingLine(QStringLiteral("/data/grid.json"), QStringLiteral("No space left on device")),
                                    SaveHealth::recoveredLine()}));
}

// While saving still fails after some files were written again, the folder the user is shown
// is one that fails now: a change of that folder is told, one within it is not.
TEST(SaveHealth, NamesAFolderThatFailsNow)
{
    SaveHealth health([](const QString&) {});
    int changes = 0;
    QObject::connect(&health, &SaveHealth::changed, [&changes] { ++changes; });
    const QString reason = QStringLiteral("Read-only file system");
    health.failed(QStringLiteral("/config/defaults.json"), reason);
    health.failed(QStringLiteral("/data/grid.json"), reason);
    health.failed(QStringLiteral("/data/note.txt"), reason);
    ASSERT_EQ(health.failedFolder(), QStringLiteral("/config"));
    health.succeeded(QStringLiteral("/config/defaults.json"));
    EXPECT_EQ(health.failedFolder(), QStringLiteral("/data"));
    EXPECT_EQ(changes, 2);
    health.succeeded(QStringLiteral("/data/grid.json"));
    EXPECT_EQ(health.failedFolder(), QStringLiteral("/data"));
    EXPECT_EQ(changes, 2);
}

// The render mode opens every file for reading only: its refusals to write are no failure.
TEST(SaveHealth, ReadOnlyStoresSayNothing)
{
    FakePlatform fake;
    const UnwritableFolder data;
    fake.dataFolder = data.path();
    PlatformServices services = fake.services();
    services.readOnly = true;
    StoreGraph graph(services);
    graph.notes->setText(QStringLiteral("kept in memory"));
    graph.notes->flush();
    graph.grid->addPage();
    EXPECT_FALSE(fake.saveHealth->isFailing());
    EXPECT_TRUE(fake.saveNotices.isEmpty());
}

namespace {
class SaveNoticeHeader : public ControllerFixture {
protected:
    UnwritableFolder unwritable;
    void SetUp() override
    {
        ControllerFixture::SetUp();
        platform.dataFolder = unwritable.path();
        make();
        controller->setExpanded(true);
        flush();
    }
    QString shownNotice() const
    {
        auto* header = qobject_cast<NotchHeaderView*>(controller->contentView()->headerView());
        return header ? header->leftLayout().noticeText : QStringLiteral("no header");
    }
    // Whether the header shows `line`, whole or, for want of room, with the middle of `folder`
    // (which `line` names) left out and the words around it whole.
    ::testing::AssertionResult shows(const QString& line, const QString& folder = {}) const
    {
        const QString shown = shownNotice();
        if (shown == line)
            return ::testing::AssertionSuccess();
        const qsizetype at = folder.isEmpty() ? -1 : line.indexOf(folder);
        const qsizetype gap = shown.indexOf(QChar(0x2026));
        if (at >= 0 && gap > at && shown.startsWith(line.left(at)) && line.endsWith(shown.mid(gap + 1))
            && folder.startsWith(shown.mid(at, gap - at)) && shown.size() - gap - 1 > line.size() - at - folder.size())
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the header shows \"" << shown.toStdString() << "\"";
    }
    QString failing(const char* line) const { return QString::fromUtf8(line).arg(unwritable.path()); }
    ::testing::AssertionResult showsFailing(const char* line) const
    {
        return shows(failing(line), unwritable.path());
    }
};
} // namespace

// The header says that changes cannot be saved while they cannot, in the interface's language, on
// the grid and on the settings page, and after the panel opens again; once they can, it says so
// for a while and then says nothing.
TEST_F(SaveNoticeHeader, SaysThatChangesCannotBeSavedUntilTheyCan)
{
    EXPECT_EQ(shownNotice(), QString());
    controller->grid()->addPage();
    flush();
    EXPECT_TRUE(showsFailing("Changes can't be saved in %1"));
    controller->openSettings();
    flush();
    EXPECT_TRUE(showsFailing("Changes can't be saved in %1"));
    controller->appSettings()->setLanguage(AppLanguage::german);
    flush();
    EXPECT_TRUE(showsFailing("Änderungen können nicht in %1 gespeichert werden"));
    controller->appSettings()->setLanguage(AppLanguage::english);
    controller->setExpanded(false);
    flush();
    controller->setExpanded(true);
    flush();
    EXPECT_TRUE(showsFailing("Changes can't be saved in %1"));
    EXPECT_EQ(platform.saveNotices.size(), 1);

    unwritable.mend();
    controller->grid()->addPage();
    flush();
    EXPECT_TRUE(shows(QStringLiteral("Saving works again")));
    step(NotchContentView::kSavingAgainShownFor - 1);
    EXPECT_TRUE(shows(QStringLiteral("Saving works again")));
    step(2);
    EXPECT_EQ(shownNotice(), QString());
    EXPECT_EQ(platform.saveNotices.size(), 2);
}

// Saving that works again while the panel is closed is said when it next opens.
TEST_F(SaveNoticeHeader, SaysThatSavingWorksAgainAtTheNextOpening)
{
    controller->grid()->addPage();
    controller->setExpanded(false);
    flush();
    unwritable.mend();
    controller->grid()->addPage();
    step(NotchContentView::kSavingAgainShownFor * 2);
    controller->setExpanded(true);
    flush();
    EXPECT_TRUE(shows(QStringLiteral("Saving works again")));
    step(NotchContentView::kSavingAgainShownFor + 1);
    EXPECT_EQ(shownNotice(), QString());
}

namespace {
class LongSaveNoticeHeader : public SaveNoticeHeader {
protected:
    // A folder whose path is longer than the header has room for.
    UnwritableFolder deep{QStringLiteral("a-folder-with-a-rather-long-name/and-another-one-below-it/and-a-third")};
};
} // namespace

// A folder too long for the header loses its middle; the words around it stay whole. When
// saving in it works again while another folder still fails, the header names that folder
// (SaveHealth tells it: NamesAFolderThatFailsNow).
TEST_F(LongSaveNoticeHeader, NamesTheFolderThatFailsNowWithOnlyItsMiddleLeftOut)
{
    const QString elsewhere = QDir(deep.path()).filePath(QStringLiteral("defaults.json"));
    platform.saveHealth->failed(elsewhere, QStringLiteral("Read-only file system"));
    controller->grid()->addPage();
    flush();
    const QString deepLine = QStringLiteral("Changes can't be saved in %1").arg(deep.path());
    EXPECT_TRUE(shows(deepLine, deep.path()));
    EXPECT_NE(shownNotice(), deepLine) << "the folder fits whole: make it longer";

    platform.saveHealth->succeeded(elsewhere);
    flush();
    EXPECT_TRUE(showsFailing("Changes can't be saved in %1"));
}
