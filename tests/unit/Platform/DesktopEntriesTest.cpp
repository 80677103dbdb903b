/*
 * Reads fixture entry files under different languages and checks validity, shown name, hidden flag
 * and icon, then checks that files which are no valid entries refuse to launch. The language comes
 * from the process environment, so each case sets it in a guard that lives until the case has been
 * read and compared.
 */
#include "Platform/DesktopEntries.h"

#include <QByteArray>
#include <gtest/gtest.h>

namespace {

QString fixture(const char* name)
{
    // The macro must expand to a string literal, as it is joined to the path at compile time.
    return QStringLiteral(RIDGELARK_SOURCE_DIR "/tests/fixtures/desktop_entries/") + QLatin1String(name);
}

// Sets LANGUAGE for one case and puts the old value back.
struct ScopedLanguage {
    // Both members are initialised before the constructor body overwrites the variable. The flag
    // keeps an unset variable apart from an empty one, so the destructor can restore either.
    QByteArray old = qgetenv("LANGUAGE");
    bool had = qEnvironmentVariableIsSet("LANGUAGE");
    explicit ScopedLanguage(const char* language) { qputenv("LANGUAGE", language); }
    ~ScopedLanguage()
    {
        if (had)
            qputenv("LANGUAGE", old);
        else
            qunsetenv("LANGUAGE");
    }
};

} // namespace

TEST(DesktopEntries, ReadsNamesIconsAndRefusesWhatIsNoApplicationEntry)
{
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
        {"unnamed-tool.desktop", "en", true, "unnamed-tool", false},
        {"hidden-helper.desktop", "en", true, "Helper", true},
        {"markup.desktop", "en", true, "<b>Bold</b> & Co", false},
        {"broken.desktop", "en", false, "broken", false},
        {"link.desktop", "en", false, "link", false},
        {"notes.txt", "en", false, "notes.txt", false},
        {"missing.desktop", "en", false, "missing", false},
    };
    // One reader serves all cases. The same file must give "Text Editor" under en and "Texteditor"
    // under de, so a name kept from an earlier read would fail.
    const auto entries = DesktopEntries::system();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " in " + c.language);
        ScopedLanguage language(c.language);
        const DesktopEntry entry = entries->read(fixture(c.file));
        EXPECT_EQ(entry.valid, c.valid);
        // An invalid entry still gets a name to show: broken.desktop loses its suffix, while
        // notes.txt keeps its own.
        EXPECT_EQ(DesktopEntries::displayName(fixture(c.file), entry), QString::fromUtf8(c.name));
        EXPECT_EQ(entry.noDisplay, c.noDisplay);
    }
    EXPECT_EQ(entries->read(fixture("localized.desktop")).icon, QStringLiteral("accessories-text-editor"));
}

TEST(DesktopEntries, LaunchesOnlyValidEntryFiles)
{
    const auto entries = DesktopEntries::system();
    EXPECT_FALSE(entries->launch(fixture("broken.desktop")));
    EXPECT_FALSE(entries->launch(fixture("notes.txt")));
    EXPECT_FALSE(entries->launch(fixture("missing.desktop")));
}
