#include "Services/Time/DatePatternFormatter.h"

#include <QTimeZone>
#include <gtest/gtest.h>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

namespace {

// ICU's own formatting of a pattern, the reference the formatter must match (in the Gregorian
// calendar unless asked otherwise).
QString icuFormat(const QLocale& locale, const QString& pattern, const QDateTime& at, int offset,
                  bool gregorian = true)
{
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray tag = locale.bcp47Name().toLatin1() + (gregorian ? "-u-ca-gregory" : "");
    const icu::Locale icuLocale = icu::Locale::forLanguageTag(tag.constData(), status);
    icu::SimpleDateFormat format(
        icu::UnicodeString(reinterpret_cast<const char16_t*>(pattern.utf16()), int32_t(pattern.size())), icuLocale,
        status);
    if (U_FAILURE(status))
        return QStringLiteral("<ICU error>");
    format.adoptTimeZone(new icu::SimpleTimeZone(offset * 1000, icu::UnicodeString(u"Local")));
    icu::UnicodeString out;
    format.format(static_cast<UDate>(at.toMSecsSinceEpoch()), out);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.getBuffer()), out.length());
}

// The patterns the tiles and the settings pass, and the fields around them.
const char* const kPatterns[] = {
    "EEEE, d MMM", "HH:mm", "h:mm", "ss", "a", "EEE HH:mm", "EEE d MMM", // clock, settings, reminders
    "d MMMM y", "LLLL", "LLL yy", "dd.MM.yyyy", "cccc", "ccc", "EEEEE", "MMMMM", "H:m:s", "K:mm a", "kk:mm",
    "'at' h 'o''clock'", "''yy", "yyyy-MM-dd'T'HH:mm:ss.SSS", "D Q",
};

const char* const kLocales[] = {
    "en_US", "en_GB", "de_DE", "fr_FR", "es_ES", "it_IT", "ru_RU", "pl_PL", "uk_UA", "cs_CZ", "el_GR", "fi_FI",
    "ja_JP", "zh_CN", "zh_TW", "ko_KR", "ar_EG", "ar_SA", "hi_IN", "bn_BD", "fa_IR", "he_IL", "th_TH", "tr_TR",
    "vi_VN", "pt_BR", "nl_NL", "sv_SE",
};

// Midnight and noon, one-digit days and hours, months whose name takes a genitive form (January,
// March, May in Russian, Polish, Czech, Greek), and offsets east, west and at half hours.
struct Moment {
    QDateTime utc;
    int offset;
};
const Moment kMoments[] = {
    {QDateTime(QDate(2026, 1, 4), QTime(23, 0, 7, 40), QTimeZone::utc()), 3600},   // Mon 5 Jan 00:00:07
    {QDateTime(QDate(2026, 3, 15), QTime(15, 30, 45, 5), QTimeZone::utc()), -12600}, // Sun 15 Mar 12:00:45
    {QDateTime(QDate(2026, 5, 1), QTime(3, 35, 0), QTimeZone::utc()), 19800},      // Fri 1 May 09:05:00
    {QDateTime(QDate(2026, 12, 31), QTime(11, 59, 59, 999), QTimeZone::utc()), 0}, // Thu 31 Dec 11:59:59
    {QDateTime(QDate(2025, 7, 9), QTime(16, 0), QTimeZone::utc()), -4 * 3600},     // Wed 9 Jul 12:00
};

// Where the formatter and ICU knowingly part. Names: Qt's copy of the locale data is of another
// release than ICU's, and the comparison skips the field in that locale. Calendar: ICU writes a
// locale's own calendar, the formatter the Gregorian one the calendar grid shows; the comparison
// asks ICU for Gregorian dates. Each row is checked to still hold (on the 5th of its month, 2026,
// at noon UTC), so a data update that ends a difference shows here.
enum class Kind { names, calendar };
struct KnownDifference {
    const char* locale;
    const char* pattern; // one field
    int month;
    Kind kind;
    const char* ours;
    const char* icu;
};
const KnownDifference kKnownDifferences[] = {
    {"nl_NL", "MMM", 1, Kind::names, "jan.", "jan"}, // abbreviations with and without their dot
    {"nl_NL", "LLL", 3, Kind::names, "mrt.", "mrt"},
    {"bn_BD", "MMM", 12, Kind::names, "ডিসেম্বর", "ডিসে"}, // some full names against short ones
    {"bn_BD", "LLL", 1, Kind::names, "জানুয়ারী", "জানু"},
    {"th_TH", "y", 1, Kind::calendar, "2026", "2569"}, // Buddhist era
    {"fa_IR", "y", 1, Kind::calendar, "۲۰۲۶", "۱۴۰۴"}, // Persian calendar
};

// Whether `pattern` holds `field` as a whole run of its letter outside quoted text.
bool hasField(const QString& pattern, const QString& field)
{
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size();) {
        if (pattern.at(i) == QLatin1Char('\'')) {
            quoted = !quoted;
            ++i;
            continue;
        }
        qsizetype end = i + 1;
        while (end < pattern.size() && pattern.at(end) == pattern.at(i))
            ++end;
        if (!quoted && QStringView(pattern).sliced(i, end - i) == field)
            return true;
        i = end;
    }
    return false;
}

bool knownToDiffer(const QString& locale, const QString& pattern)
{
    for (const KnownDifference& k : kKnownDifferences)
        if (k.kind == Kind::names && locale == QLatin1String(k.locale) && hasField(pattern, QLatin1String(k.pattern)))
            return true;
    return false;
}

} // namespace

TEST(DatePatternFormatter, MatchesIcuAcrossLocalesPatternsAndMoments)
{
    int compared = 0;
    for (const char* name : kLocales) {
        const QLocale locale{QLatin1String(name)};
        QStringList patterns;
        for (const char* p : kPatterns)
            patterns << QString::fromUtf8(p);
        // The calendar tile's title.
        patterns << DatePatternFormatter::bestPattern(locale, QStringLiteral("yMMMM"));
        for (const QString& pattern : std::as_const(patterns)) {
            if (knownToDiffer(QLatin1String(name), pattern))
                continue;
            DatePatternFormatter formatter(locale, pattern);
            ASSERT_TRUE(formatter.isValid()) << name << " " << pattern.toStdString();
            for (const Moment& m : kMoments) {
                EXPECT_EQ(formatter.format(m.utc, m.offset).toStdString(),
                          icuFormat(locale, pattern, m.utc, m.offset).toStdString())
                    << name << " '" << pattern.toStdString() << "' at "
                    << m.utc.toString(Qt::ISODateWithMs).toStdString() << " " << m.offset;
                ++compared;
            }
        }
    }
    EXPECT_GT(compared, 0);
}

TEST(DatePatternFormatter, KnownDifferencesFromIcuStillHold)
{
    for (const KnownDifference& k : kKnownDifferences) {
        const QDateTime at(QDate(2026, k.month, 5), QTime(12, 0), QTimeZone::utc());
        const QLocale locale{QLatin1String(k.locale)};
        const QString pattern = QLatin1String(k.pattern);
        DatePatternFormatter formatter(locale, pattern);
        EXPECT_EQ(formatter.format(at, 0), QString::fromUtf8(k.ours)) << k.locale << " " << k.pattern;
        EXPECT_EQ(icuFormat(locale, pattern, at, 0, false), QString::fromUtf8(k.icu)) << k.locale << " " << k.pattern;
    }
}

// The patterns read from the locale data are those ICU's pattern generator and date formatter
// build, also where the generator has to make one from parts (a skeleton the data does not hold
// as such) and for locales whose own calendar is not the Gregorian one.
TEST(DatePatternFormatter, LocalePatternsAreThoseOfIcusGeneratorAndFormatter)
{
    const char16_t* const skeletons[] = {u"yMMMM", u"yMMMd", u"MMMEd", u"dMMMMy"};
    for (const char* name : kLocales) {
        const QLocale locale{QLatin1String(name)};
        UErrorCode status = U_ZERO_ERROR;
        const icu::Locale icuLocale =
            icu::Locale::forLanguageTag((locale.bcp47Name().toLatin1() + "-u-ca-gregory").constData(), status);
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(icuLocale, status));
        ASSERT_TRUE(U_SUCCESS(status)) << name;
        for (const char16_t* skeleton : skeletons) {
            const icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString(skeleton), status);
            EXPECT_EQ(DatePatternFormatter::bestPattern(locale, QString::fromUtf16(skeleton)).toStdString(),
                      QString::fromUtf16(reinterpret_cast<const char16_t*>(best.getBuffer()), best.length()).toStdString())
                << name << " " << QString::fromUtf16(skeleton).toStdString();
        }
        std::unique_ptr<icu::DateFormat> format(
            icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale));
        icu::UnicodeString pattern;
        dynamic_cast<icu::SimpleDateFormat&>(*format).toPattern(pattern);
        EXPECT_EQ(DatePatternFormatter::mediumDateShortTimePattern(locale).toStdString(),
                  QString::fromUtf16(reinterpret_cast<const char16_t*>(pattern.getBuffer()), pattern.length()).toStdString())
            << name;
    }
}

// A field the formatter cannot write makes the pattern invalid (format gives ""), quoted letters
// are text, and switching to another pattern takes effect.
TEST(DatePatternFormatter, UnknownFieldsMakeThePatternInvalid)
{
    const QDateTime at(QDate(2026, 1, 5), QTime(9, 5, 3), QTimeZone::utc());
    const struct {
        const char* pattern;
        bool valid;
        const char* text;
    } cases[] = {
        {"", true, ""},
        {"G y", false, ""},
        {"HH:mm z", false, ""},
        {"w", false, ""},
        {"EEEEEE", false, ""},
        {"MMMMMM", false, ""},
        {"aaaa", false, ""},
        {"'G w z' HH", true, "G w z 09"},
        {"'unclosed HH", true, "unclosed HH"},
        {"h 'o''clock' '' a", true, "9 o'clock ' AM"},
        {"H:mm, *#@ 1", true, "9:05, *#@ 1"},
    };
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    for (const auto& c : cases) {
        DatePatternFormatter formatter(en, QString::fromUtf8(c.pattern));
        EXPECT_EQ(formatter.isValid(), c.valid) << c.pattern;
        EXPECT_EQ(formatter.format(at, 0), QString::fromUtf8(c.text)) << c.pattern;
        if (c.valid) {
            EXPECT_EQ(icuFormat(en, QString::fromUtf8(c.pattern), at, 0), QString::fromUtf8(c.text)) << c.pattern;
        }
    }
    DatePatternFormatter formatter(en, QStringLiteral("G"));
    formatter.setPattern(QStringLiteral("HH:mm"));
    EXPECT_TRUE(formatter.isValid());
    EXPECT_EQ(formatter.format(at, 3600), QStringLiteral("10:05"));
    EXPECT_EQ(formatter.format(QDateTime(), 0), QString());
    formatter.setPattern(QStringLiteral("Gy"));
    EXPECT_FALSE(formatter.isValid());
}
