/*
 * Checks how the theme store keeps its state: the theme in a JSON file and the glass strength in
 * the user defaults. A store reads both when it is built; an accepted change becomes current, is
 * announced by a signal and is written at once. The tests therefore compare three places: the
 * store, the signal count and the bytes on disk. A restart is played by building another store
 * over the same path. Each test gets its own temporary folder and defaults.
 */
#include "Theme/ThemeStore.h"

#include "Platform/Core/Log.h"
#include "Platform/Files/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Counts the emissions of one signal.
struct SignalCount {
    template <class Sender, class Signal>
    SignalCount(Sender* sender, Signal signal)
    {
        // The connection holds this object's address and lasts as long as the sender, so a counter
        // must not be copied or moved, and the sender must not emit after the counter is gone. The
        // tests declare it after the store for that reason.
        QObject::connect(sender, signal, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

class ThemeStoreTest : public ::testing::Test {
protected:
    // The subfolder does not exist at the start. Unless a test calls writeFile, the store has to
    // create it when it saves.
    QString path() const { return dir.filePath("Ridgelark/theme.json"); }

    void writeFile(const QByteArray& bytes)
    {
        QDir().mkpath(dir.filePath("Ridgelark"));
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A file that cannot be opened reads as empty bytes, the same as an empty file, so tests that
    // care about the difference ask QFile::exists.
    QByteArray readFile() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Decodes what is on disk and not what the store holds, which shows that a save really took
    // place.
    std::optional<Theme> storedTheme() const { return Theme::decode(readFile()); }

    QTemporaryDir dir;
    ScopedDefaults defaults{true};
};

TEST_F(ThemeStoreTest, FirstStartUsesDefaultsAndWritesNothing)
{
    ThemeStore store(defaults, path());
    EXPECT_EQ(store.current(), Theme::defaultTheme());
    EXPECT_EQ(store.glassStrength(), 0.55);
    EXPECT_EQ(store.fileURL(), path());
    EXPECT_EQ(store.builtIns(), Theme::builtIns());
    // Defaults are used but not stored: neither the file nor the strength key appears until
    // something is changed.
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_FALSE(defaults.defaults().contains("ridgelark.glassStrength"));
}

TEST_F(ThemeStoreTest, LoadsTheFileUnchanged)
{
    Theme edited = Theme::builtIns()[2]; // "ocean" with colours of its own
    // The id is still that of a built-in, so a store that looked the preset up by id would lose
    // these colours. The values outside 0 to 1 must survive the round trip too.
    edited.accent = ThemeColor{0.25, 1.5, -0.5, 0.75};
    writeFile(*edited.encode());
    EXPECT_EQ(ThemeStore(defaults, path()).current(), edited);

    Theme custom = Theme::defaultTheme();
    custom.id = "custom";
    custom.name = "Custom";
    custom.surface = ThemeColor{0.1, 0.2, 0.3, 0.4};
    writeFile(*custom.encode());
    EXPECT_EQ(ThemeStore(defaults, path()).current(), custom);
}

TEST_F(ThemeStoreTest, UnusableFileGivesTheDefaultAndIsKeptAsideAtTheFirstSave)
{
    for (const QByteArray& bad : {QByteArray("{}"), QByteArray("not json"),
                                 QByteArray(R"({"id":"x","name":"y"})")}) {
        // Clears the copy left by the previous round; otherwise the check below that no copy
        // exists yet would fail from the second round on.
        QFile::remove(path() + ".unreadable");
        writeFile(bad);
        ThemeStore store(defaults, path());
        EXPECT_EQ(store.current(), Theme::defaultTheme()) << bad.constData();
        EXPECT_EQ(readFile(), bad) << "reading never touches the file";
        EXPECT_FALSE(QFile::exists(path() + ".unreadable"));

        // The first save has to move the unusable bytes aside before it writes the new theme, so
        // both files are checked afterwards.
        store.selectPalette("sand");
        QFile aside(path() + ".unreadable");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly)) << bad.constData();
        EXPECT_EQ(aside.readAll(), bad);
        EXPECT_EQ(storedTheme(), Theme::builtIns()[3]);
    }
}

TEST_F(ThemeStoreTest, ExtraKeysLoadAndAreDroppedByTheNextSave)
{
    QByteArray json = *Theme::builtIns()[4].encode();
    // Position 1 is just behind the opening brace, and the trailing comma joins the new key to the
    // first existing one, so the text stays valid JSON.
    json.insert(1, R"("mine":[1,2],)");
    writeFile(json);
    ThemeStore store(defaults, path());
    EXPECT_EQ(store.current(), Theme::builtIns()[4]);
    store.save();
    EXPECT_EQ(readFile(), *Theme::builtIns()[4].encode());
    // Unknown keys do not make a file unusable, so no copy is set aside and the extra key is
    // simply gone after the save.
    EXPECT_FALSE(QFile::exists(path() + ".unreadable"));
}

TEST_F(ThemeStoreTest, SelectPaletteMatchesExactIdsAndSavesEveryTime)
{
    ThemeStore store(defaults, path());
    SignalCount changed(&store, &ThemeStore::currentChanged);

    store.selectPalette("tokyo_drift");
    EXPECT_EQ(store.current(), Theme::builtIns()[15]);
    EXPECT_EQ(storedTheme(), Theme::builtIns()[15]);
    EXPECT_EQ(changed.count(), 1);

    // The active preset again: published and written again.
    QFile::remove(path());
    // The file was removed first, so finding it again shows that choosing the active preset really
    // writes and does not stop at an equality check.
    store.selectPalette("tokyo_drift");
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(storedTheme(), Theme::builtIns()[15]);

    QFile::remove(path());
    // Ids match by exact text, so a different case or a trailing space finds nothing. "custom"
    // marks an edited theme and is not a preset. A miss leaves the theme, the signal count and the
    // disk alone.
    for (const char* unknown : {"custom", "", "Midnight", "midnight ", "TOKYO_DRIFT"}) {
        store.selectPalette(unknown);
        EXPECT_EQ(store.current().id, "tokyo_drift") << unknown;
    }
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(QFile::exists(path()));
}

TEST_F(ThemeStoreTest, ColourEditMakesACustomThemeThatSurvivesARestart)
{
    {
        ThemeStore store(defaults, path());
        SignalCount changed(&store, &ThemeStore::currentChanged);
        store.setColorRole(ThemeRole::surface, QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f));
        EXPECT_EQ(changed.count(), 1);
        const Theme& t = store.current();
        EXPECT_EQ(t.id, "custom");
        EXPECT_EQ(t.name, "Custom");
        EXPECT_NEAR(t.surface.blue, 0.6, 1e-4);
        EXPECT_NEAR(t.surface.opacity, 0.5, 1e-4);
        // Puts back the id, the name and the edited colour in a copy. If that equals the default
        // theme, the edit touched nothing else.
        Theme others = t;
        others.id = "midnight";
        others.name = "Midnight";
        others.surface = Theme::defaultTheme().surface;
        EXPECT_EQ(others, Theme::defaultTheme());
        EXPECT_EQ(store.colorRole(ThemeRole::surface), t.surface.color());
    }
    // The first store went out of scope above, so this one can know the edit only from the file.
    ThemeStore again(defaults, path());
    EXPECT_EQ(again.current().id, "custom");
    EXPECT_NEAR(again.current().surface.green, 0.4, 1e-4);

    SignalCount changed(&again, &ThemeStore::currentChanged);
    again.resetToDefault();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(storedTheme(), Theme::defaultTheme());
}

TEST_F(ThemeStoreTest, GlassStrengthIsStoredOnEveryAssignmentAsGiven)
{
    {
        ThemeStore store(defaults, path());
        SignalCount changed(&store, &ThemeStore::glassStrengthChanged);
        store.setGlassStrength(0.8);
        // Assigning the same value again still emits, hence the count of 2.
        store.setGlassStrength(0.8);
        EXPECT_EQ(changed.count(), 2);
        store.setGlassStrength(1.7); // not clamped; the backdrops clamp where they draw
        EXPECT_EQ(store.glassStrength(), 1.7);
        store.setGlassStrength(0);
        const QVariant stored = defaults.defaults().object("ridgelark.glassStrength");
        // Zero must be stored as a double, even though the call passes an integer literal.
        EXPECT_EQ(stored.typeId(), QMetaType::Double);
        EXPECT_EQ(stored.toDouble(), 0.0);
    }
    // A second object over the same defaults file, so the value comes from disk. The stored 0 must
    // be told apart from a missing one, which would read as 0.55.
    UserDefaults reread(defaults.path());
    EXPECT_EQ(ThemeStore(reread, path()).glassStrength(), 0.0);
}

TEST_F(ThemeStoreTest, StoredStrengthThatIsNoFiniteNumberReadsAsDefault)
{
    // The first two would convert without complaint, "0.3" to 0.3 and true to 1, so the store has
    // to look at the stored type and not just ask for a double.
    const std::vector<std::pair<const char*, QVariant>> cases = {
        {"string", QVariant(QString("0.3"))},
        {"bool", QVariant(true)},
        {"NaN", QVariant(std::nan(""))},
        {"infinity", QVariant(std::numeric_limits<double>::infinity())},
    };
    for (const auto& [what, value] : cases) {
        defaults.defaults().setObject("ridgelark.glassStrength", value);
        EXPECT_EQ(ThemeStore(defaults, path()).glassStrength(), 0.55) << what;
        // Types are compared and not values, because NaN is not equal to itself.
        EXPECT_EQ(defaults.defaults().object("ridgelark.glassStrength").typeId(), value.typeId()) << "left as stored";
    }
    defaults.defaults().setDouble("ridgelark.glassStrength", 0.3);
    // A proper number under the same key is accepted, so the 0.55 results above come from
    // rejecting the values.
    EXPECT_EQ(ThemeStore(defaults, path()).glassStrength(), 0.3);
}

TEST_F(ThemeStoreTest, FailedSaveIsLoggedAndTheThemeStaysCurrent)
{
    // The folder cannot exist: a plain file holds its name.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ThemeStore store(defaults, dir.filePath("blocker/theme.json"));

    // Starts after the store is built, so the single record expected below belongs to the save.
    LogCapture cap;
    store.selectPalette("rose");
    EXPECT_EQ(store.current().id, "rose");
    ASSERT_EQ(cap.records().size(), 1u);
    EXPECT_EQ(cap.records()[0].level, LogLevel::error);
    EXPECT_TRUE(cap.messages()[0].startsWith("Failed to save theme: ")) << cap.messages()[0].toStdString();
    // A reason has to follow the prefix.
    EXPECT_GT(cap.messages()[0].size(), QString("Failed to save theme: ").size());
    EXPECT_EQ(cap.records()[0].category, "Theme");

    // An edit that cannot be encoded is logged the same way and stays current too.
    ThemeStore good(defaults, path());
    cap.clear();
    Theme broken = Theme::defaultTheme();
    broken.accent.red = std::numeric_limits<double>::infinity();
    // The theme becomes current even though encoding it fails. The failure comes before any
    // writing, so no file appears.
    good.setCurrent(broken);
    EXPECT_EQ(good.current().accent.red, broken.accent.red);
    EXPECT_TRUE(cap.contains("Failed to save theme: the colour \"accent\" has a component that is not a finite number",
                             "Theme"))
        << cap.messages().join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(path()));
}

} // namespace
