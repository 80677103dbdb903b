/*
 * Checks which title and target CountdownStore shows and when it writes them back to UserDefaults.
 * Each test prepares the defaults and a ManualWallClock first and then builds the store on both,
 * since the stored values and the clock's zone decide what it shows. A value that is absent or
 * unusable falls back to "New Year" or to the next 1 January. Reading leaves the defaults as they
 * were, while an edit writes both keys.
 */
#include "Platform/Files/UserDefaults.h"
#include "Services/Time/CountdownStore.h"
#include "support/ManualWallClock.h"

#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Explicit zones keep the expected midnights independent of the zone of the machine that runs the
// tests.
const QTimeZone berlin("Europe/Berlin");
const QTimeZone newYork("America/New_York");

// Reads the fields as wall time in the given zone, with midnight as the default: at(berlin, 2027,
// 1, 1) is 23:00 UTC on 31 December 2026.
QDateTime at(const QTimeZone& zone, int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone);
}

} // namespace

TEST(CountdownStoreTest, DefaultsToTheNextNewYearWithoutWritingAnything)
{
    // The clock's zone decides the year and its midnight, whatever the zone of the date it reads.
    struct Case {
        QDateTime now;
        QDateTime target;
    };
    const Case cases[] = {
        {at(berlin, 2026, 12, 14, 10), at(berlin, 2027, 1, 1)},
        {at(berlin, 2026, 12, 31, 23, 59), at(berlin, 2027, 1, 1)},
        {at(berlin, 2027, 1, 1, 0, 0, 30), at(berlin, 2028, 1, 1)},
        // 23:30 UTC on New Year's Eve is already the new year in Berlin.
        {QDateTime(QDate(2026, 12, 31), QTime(23, 30), Qt::UTC), at(berlin, 2028, 1, 1)},
    };
    for (const Case& c : cases) {
        // The braces matter: with QString() this line would declare a function instead of an
        // object.
        UserDefaults defaults(QString{});
        ManualWallClock clock(c.now, berlin);
        CountdownStore store(defaults, clock);
        EXPECT_EQ(store.title(), "New Year");
        // QDateTime equality compares instants, so the zone carried by the target is not checked
        // here.
        EXPECT_EQ(store.target(), c.target) << c.now.toString(Qt::ISODate).toStdString();
        EXPECT_FALSE(defaults.contains(CountdownStore::kTitleKey));
        EXPECT_FALSE(defaults.contains(CountdownStore::kTargetKey));
    }
    // Midnight of 1 January is local midnight: 23:00 UTC in Berlin.
    EXPECT_EQ(CountdownStore::defaultTarget(at(berlin, 2026, 6, 1), berlin).toUTC(),
              QDateTime(QDate(2026, 12, 31), QTime(23, 0), Qt::UTC));
}

TEST(CountdownStoreTest, EditsWriteBothKeysAndSurviveARestart)
{
    // Declared before everything that uses the path, because its destructor removes the directory
    // and the file in it.
    QTemporaryDir dir;
    const QString path = dir.filePath("defaults.json");
    ManualWallClock clock;
    // The extra 250 ms show that fractions of a second survive. As seconds this is 1800000000.25,
    // which a double holds exactly, so the comparisons need no tolerance.
    const QDateTime target = QDateTime::fromMSecsSinceEpoch(1'800'000'000'250LL);
    {
        // The block ends the first store and its defaults before the file is opened again, so the
        // second pair sees only what reached the file.
        UserDefaults defaults(path);
        CountdownStore store(defaults, clock);
        int titles = 0, targets = 0;
        QObject::connect(&store, &CountdownStore::titleChanged, [&] { ++titles; });
        QObject::connect(&store, &CountdownStore::targetChanged, [&] { ++targets; });
        store.setTarget(target);
        // Changing only the target writes the title too.
        EXPECT_EQ(defaults.object(CountdownStore::kTitleKey), QVariant(QString("New Year")));
        EXPECT_EQ(defaults.object(CountdownStore::kTargetKey), QVariant(1'800'000'000.25));
        store.setTitle(QString(""));
        // setTarget also wrote the title, but that must not announce a title change: the single
        // signal comes from setTitle.
        EXPECT_EQ(titles, 1);
        EXPECT_EQ(targets, 1);
    }
    UserDefaults reread(path);
    CountdownStore store(reread, clock);
    EXPECT_EQ(store.title(), ""); // the empty title, not "New Year"
    EXPECT_EQ(store.target(), target);
}

TEST(CountdownStoreTest, StoredValuesAreUsedOnlyWhenTheyMakeSense)
{
    ManualWallClock clock(at(newYork, 2026, 12, 14, 10), newYork);
    const QDateTime fallback = at(newYork, 2027, 1, 1);
    struct Case {
        const char* name;
        QVariant title;
        QVariant target;
        QString expectedTitle;
        QDateTime expectedTarget;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Title and target are judged separately, so a refused target still keeps the title "x". The
    // accepted range ends at 253402300799, the last second of year 9999 in UTC, and one second
    // more falls back. At the other end, -62135596801 is one second before year 1 and is refused.
    const Case cases[] = {
        {"epoch", QString("Launch"), 0.0, "Launch", QDateTime::fromMSecsSinceEpoch(0, Qt::UTC)},
        {"number as title", 42.0, 1.0e9, "42", QDateTime::fromSecsSinceEpoch(1'000'000'000, Qt::UTC)},
        {"string target", QString("x"), QString("1800000000"), "x", fallback},
        {"bool title", true, QVariant(), "New Year", fallback},
        {"infinite", QString("x"), inf, "x", fallback},
        {"not a number", QString("x"), std::nan(""), "x", fallback},
        {"year 10000", QString("x"), 253'402'300'800.0, "x", fallback},
        {"year 0", QString("x"), -62'135'596'801.0, "x", fallback},
        {"huge", QString("x"), 1e300, "x", fallback},
        {"year 9999", QString("x"), 253'402'300'799.0, "x", QDateTime::fromSecsSinceEpoch(253'402'300'799LL, Qt::UTC)},
    };
    for (const Case& c : cases) {
        UserDefaults defaults(QString{});
        // An invalid QVariant in the table stands for a key that is not set at all.
        if (c.title.isValid())
            defaults.setObject(CountdownStore::kTitleKey, c.title);
        if (c.target.isValid())
            defaults.setObject(CountdownStore::kTargetKey, c.target);
        CountdownStore store(defaults, clock);
        EXPECT_EQ(store.title(), c.expectedTitle) << c.name;
        EXPECT_EQ(store.target(), c.expectedTarget) << c.name;
        // Nothing is written until the next edit.
        const QVariant kept = defaults.object(CountdownStore::kTargetKey);
        // The type is compared as well because a string and a number can have the same text.
        // Comparing texts instead of values lets the NaN row pass, as NaN never equals itself.
        EXPECT_EQ(kept.typeId(), c.target.typeId()) << c.name;
        EXPECT_EQ(kept.toString(), c.target.toString()) << c.name;
    }
}
