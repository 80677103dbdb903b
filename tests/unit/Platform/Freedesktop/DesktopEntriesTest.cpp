/*
 * Checks how application entry files are read, refused for launching and located. In the reading
 * and folder tests an Environment first turns a variable into an ordered list, of languages or of
 * data folders, and DesktopEntries then works from that list. Entries come from fixture files in
 * the source tree; the folder search runs on a temporary tree.
 */
#include "Platform/Freedesktop/DesktopEntries.h"
#include "support/FakeLauncher.h"
#include "Platform/Process/Environment.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The folder is joined at compile time, so RIDGELARK_SOURCE_DIR has to be a string literal
// supplied by the build.
QString fixture(const char* name)
{
    return QStringLiteral(RIDGELARK_SOURCE_DIR "/tests/fixtures/desktop_entries/") + QLatin1String(name);
}

// The languages of an environment whose LANGUAGE is `language`.
QStringList languages(const char* language)
{
    Environment environment;
    environment.insert(QStringLiteral("LANGUAGE"), QString::fromUtf8(language));
    return environment.languages();
}

} // namespace

TEST(DesktopEntries, ReadsNamesIconsAndRefusesWhatIsNoApplicationEntry)
{
    // Languages are tried in order: "fr:de" takes the French name, while "it:de" passes on to the
    // German one. An entry that is not valid still has a name to show, its file name, from which
    // only the .desktop suffix is cut: "notes.txt" stays whole.
    struct Case {
        const char* file;
        const char* language;
        bool valid;
        const char* name;        // as shown (Name, else the file name)
        bool noDisplay;
    } cases[] = {
        {"localized.desktop", "en", true, "Text Editor", false},
        {"localized.desktop", "de", true, "Texteditor", false},
        {"localized.desktop", "fr:de", true, "Éditeur de texte", false},
        {"localized.desktop", "de_AT.UTF-8", true, "Texteditor", false}, // the language without its country
        {"localized.desktop", "it:de", true, "Texteditor", false},
        {"unnamed-tool.desktop", "en", true, "unnamed-tool", false},
        {"hidden-helper.desktop", "en", true, "Helper", true},
        {"markup.desktop", "en", true, "<b>Bold</b> & Co", false},
        {"broken.desktop", "en", false, "broken", false},
        {"link.desktop", "en", false, "link", false},
        {"notes.txt", "en", false, "notes.txt", false},
        {"missing.desktop", "en", false, "missing", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in " + c.language);
        // The languages are fixed when the reader is made, so each case needs its own.
        const DesktopEntry entry = DesktopEntries::system(languages(c.language), processLauncher())->read(fixture(c.file));
        EXPECT_EQ(entry.valid, c.valid);
        EXPECT_EQ(DesktopEntries::displayName(fixture(c.file), entry), QString::fromUtf8(c.name));
        EXPECT_EQ(entry.noDisplay, c.noDisplay);
    }
    EXPECT_EQ(DesktopEntries::system(languages("en"), processLauncher())->read(fixture("localized.desktop")).icon, QStringLiteral("accessories-text-editor"));
}

TEST(DesktopEntries, LaunchesOnlyValidEntryFiles)
{
    // The three files below read as not valid in the table above, and launch answers false for
    // each. The language list can be empty because no name is looked at.
    const auto entries = DesktopEntries::system({}, processLauncher());
    EXPECT_FALSE(entries->launch(fixture("broken.desktop")));
    EXPECT_FALSE(entries->launch(fixture("notes.txt")));
    EXPECT_FALSE(entries->launch(fixture("missing.desktop")));
}

// The launcher's chooser opens where the data folders say applications are, not at a fixed path.
TEST(DesktopEntries, ApplicationsFolderFollowsTheDataFolders)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The folder "without" exists but gets no applications folder inside it, so the search has to
    // pass over it.
    const QString without = root.filePath("without"), first = root.filePath("first"), second = root.filePath("second");
    for (const QString& folder : {without, first + "/applications", second + "/applications"})
        ASSERT_TRUE(QDir().mkpath(folder));

    const auto folders = [](const char* dataDirs) {
        Environment environment;
        if (dataDirs)
            environment.insert(QStringLiteral("XDG_DATA_DIRS"), QString::fromUtf8(dataDirs));
        return environment.systemDataFolders();
    };
    EXPECT_EQ(folders(nullptr), QStringList({"/usr/local/share", "/usr/share"}));
    EXPECT_EQ(folders(""), QStringList({"/usr/local/share", "/usr/share"}));
    // The relative entry and the empty one between two colons are dropped, a trailing slash is
    // cut, and the order is kept.
    EXPECT_EQ(folders("relative:/opt/x/share/::/usr/share"), QStringList({"/opt/x/share", "/usr/share"}));

    // "second" stands before "first" here, so the expected result follows the order of the list
    // and not that of the names or of creation.
    const QString list = without + ":" + second + ":" + first;
    EXPECT_EQ(DesktopEntries::applicationsFolder(folders(list.toUtf8().constData())), second + "/applications");
    // When no data folder has an applications folder, the answer is an empty string and not a path
    // that does not exist.
    EXPECT_EQ(DesktopEntries::applicationsFolder({without}), QString());
}
