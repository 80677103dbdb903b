/*
 * Exercises a key-value store that keeps its values in a JSON file. Where a file is involved, a
 * test writes through one UserDefaults, or puts bytes on disk itself, and then reads through
 * another store or straight from the file. Each entry in the file is an object whose single key
 * names the type, such as {"number": 3}, and that is how types stay apart after a reload. An entry
 * that does not fit this form is invisible to lookups but is still written back.
 */
#include "Platform/Core/Log.h"
#include "Platform/Files/UserDefaults.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Hands back the path it was given, so that a test can create the file and keep its name in one
// expression.
QString writeFile(const QString& path, const QByteArray& bytes)
{
    TestFiles::write(path, bytes);
    return path;
}

} // namespace

TEST(UserDefaults, KeepsEveryTypeApartAcrossReload)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    // The 250 milliseconds make the comparison after the reload fail if the stored text dropped
    // fractions of a second.
    const QDateTime when = QDateTime(QDate(2026, 3, 1), QTime(8, 30, 15, 250), Qt::UTC);
    {
        // The inner scope destroys the writing store before the next one is built, so the checks
        // below see what reached the file and not what was in memory.
        UserDefaults d(path);
        d.setBool("b", true);
        d.setDouble("n", 0.5);
        d.setString("s", "0.5");
        // The length has to be given: the data starts with a zero byte, at which the constructor
        // would otherwise stop and yield an empty array.
        d.setData("d", QByteArray("\x00\x01\xff", 3));
        d.setDate("t", when);
        d.setArray("a", QVariantList{1, "x", false});
        d.setDictionary("m", QVariantMap{{"k", 2.5}, {"nested", QVariantList{true}}});
    }
    UserDefaults d(path);
    EXPECT_EQ(d.object("b").typeId(), QMetaType::Bool);
    EXPECT_EQ(d.object("n").typeId(), QMetaType::Double);
    EXPECT_EQ(d.object("s").typeId(), QMetaType::QString);
    EXPECT_EQ(d.object("d").toByteArray(), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(d.dateForKey("t"), when);
    EXPECT_EQ(d.arrayForKey("a"), (QVariantList{1.0, "x", false}));
    // QVariant compares numeric types by value and counts bool among them, so false would equal
    // 0.0 in the list comparison above. Only the type check tells the two apart.
    EXPECT_EQ(d.arrayForKey("a").at(2).typeId(), QMetaType::Bool);
    EXPECT_EQ(d.dictionaryForKey("m").value("nested").toList().at(0).typeId(), QMetaType::Bool);
    // A string that looks like a number is still a string, and a number is no string.
    EXPECT_FALSE(d.numberForKey("s").has_value());
    EXPECT_EQ(d.numberForKey("n"), 0.5);
    EXPECT_FALSE(d.object("missing").isValid());
}

TEST(UserDefaults, ConvertingLookups)
{
    UserDefaults d{QString()};
    struct Case { QVariant stored; bool asBool; double asDouble; };
    // These lookups are looser than numberForKey: the string "1.5" reads as true and 1.5. "yes" is
    // true as a Boolean yet 0.0 as a number, and a list gives false and 0.0.
    const Case cases[] = {
        {QVariant(true), true, 1.0},   {QVariant(0.0), false, 0.0},     {QVariant(2.5), true, 2.5},
        {QVariant("yes"), true, 0.0},  {QVariant("1.5"), true, 1.5},    {QVariant("abc"), false, 0.0},
        {QVariant(QVariantList{}), false, 0.0},
    };
    for (const Case& c : cases) {
        d.setObject("k", c.stored);
        EXPECT_EQ(d.boolForKey("k"), c.asBool) << c.stored.toString().toStdString();
        EXPECT_DOUBLE_EQ(d.doubleForKey("k"), c.asDouble) << c.stored.toString().toStdString();
    }
    EXPECT_FALSE(d.boolForKey("absent"));
    // isNull is stricter than isEmpty: a string that is empty but not null would fail here.
    EXPECT_TRUE(d.stringForKey("absent").isNull());
}

TEST(UserDefaults, UnreadableFileIsKeptAsideBeforeFirstSave)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir.filePath("defaults.json"), "{ not json");
    // Created before the store, so that its lifetime covers both the loading and the first save.
    LogCapture log;
    UserDefaults d(path);
    EXPECT_FALSE(d.contains("x"));
    // Reading alone changes nothing on disk.
    EXPECT_FALSE(QFile::exists(path + ".unreadable"));
    // The first write is what moves the unparsable bytes aside; after it, defaults.json holds
    // valid JSON again, as the fresh store below shows.
    d.setBool("x", true);
    QFile aside(path + ".unreadable");
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), QByteArray("{ not json"));
    EXPECT_TRUE(UserDefaults(path).boolForKey("x"));
    EXPECT_EQ(log.messages().filter("Kept unreadable defaults.json").size(), 1);
    // Later saves leave the kept copy alone.
    d.setBool("y", true);
    EXPECT_TRUE(QFile::exists(path + ".unreadable"));
}

TEST(UserDefaults, RemovingAndSignalling)
{
    UserDefaults d{QString()};
    QStringList changed;
    QObject::connect(&d, &UserDefaults::valueChanged, [&](const QString& k) { changed << k; });
    d.setInteger("i", 3);
    // Integers are held as doubles from the start, even without a trip through a file.
    EXPECT_EQ(d.object("i").typeId(), QMetaType::Double);
    d.removeObject("i");
    // The key is already gone, so this call must not signal: the list below has one "i" for the
    // set and one for the first removal.
    d.removeObject("i");
    EXPECT_EQ(changed, (QStringList{"i", "i"}));
    EXPECT_FALSE(d.contains("i"));
}

// Entries that do not decode as a typed value survive every rewrite as they stood, until their
// own key is set or removed.
TEST(UserDefaults, UndecodableEntriesAreCarriedThroughRewrites)
{
    QTemporaryDir dir;
    const QByteArray original = R"({
        "good": {"bool": true},
        "wrongType": {"number": "seven"},
        "bare": 5,
        "twoKeys": {"bool": true, "string": "x"},
        "badDate": {"date": "yesterday"},
        "farDate": {"date": "9999-12-31T23:59:59.999-01:00"},
        "nested": {"array": [{"bool": true}, {"color": "red"}]},
        "replaced": {"future": 1},
        "removed": {"future": 2}
    })";
    const QString path = writeFile(dir.filePath("defaults.json"), original);
    {
        UserDefaults d(path);
        EXPECT_EQ(d.boolForKey("good"), true);
        EXPECT_FALSE(d.contains("wrongType"));
        EXPECT_FALSE(d.contains("farDate")); // in UTC past the year 9999: no text could carry it back
        // 23:30 at one hour behind UTC is 00:30 on 1 January 10000 in UTC, so setDate stores
        // nothing.
        d.setDate("tooFar", QDateTime(QDate(9999, 12, 31), QTime(23, 30), QTimeZone(-3600)));
        EXPECT_FALSE(d.contains("tooFar"));
        d.setString("new", "value");
        d.setDouble("replaced", 3);
        d.removeObject("removed");
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject saved = QJsonDocument::fromJson(f.readAll()).object();
    const QJsonObject before = QJsonDocument::fromJson(original).object();
    // Parsed values are compared, not bytes, so a rewrite may change spacing and key order. In
    // "nested" one bad element makes the whole array undecodable, and it has to come back
    // complete.
    for (const char* key : {"wrongType", "bare", "twoKeys", "badDate", "farDate", "nested"})
        EXPECT_EQ(saved.value(key), before.value(key)) << key;
    EXPECT_EQ(saved.value("replaced"), QJsonValue(QJsonObject{{"number", 3}}));
    EXPECT_FALSE(saved.contains("removed"));
    EXPECT_EQ(saved.value("new"), QJsonValue(QJsonObject{{"string", "value"}}));
    // The file parsed as JSON, so single undecodable entries do not count as an unreadable file.
    EXPECT_FALSE(QFile::exists(path + ".unreadable"));

    // Removing only an undecodable entry rewrites the file without it.
    UserDefaults d(path);
    d.removeObject("bare");
    EXPECT_EQ(d.object("replaced").toDouble(), 3.0);
    // Closed and opened again so that reading starts at the top of the file as it now stands, even
    // if the save put a new file in its place.
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QJsonDocument::fromJson(f.readAll()).object().contains("bare"));
}
