// The locale's own date patterns, from ICU's locale data. Apart from the formatter so that
// formatting dates never loads ICU's data.
//
// The patterns are read straight from the locale's resources (calendar/gregorian, with the
// locale's parents behind it) where they are stored as asked. ICU's pattern generator and date
// formatter would give the same patterns, but each builds from the whole of the locale's calendar,
// number and zone data, some megabytes that then stay resident; they remain the fallback for what
// the resources do not hold as such.
#include "Services/Time/DatePatternFormatter.h"

#include <memory>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/ures.h>

// Exported by ICU's common library, declared in a header ICU keeps to itself: a table entry looked
// up along the locale's parents, as ICU's own date code does.
U_CAPI UResourceBundle* U_EXPORT2 ures_getByKeyWithFallback(const UResourceBundle* resB, const char* inKey,
                                                           UResourceBundle* fillIn, UErrorCode* status);

namespace {

struct BundleClose {
    void operator()(UResourceBundle* b) const { ures_close(b); }
};
using Bundle = std::unique_ptr<UResourceBundle, BundleClose>;

QString fromIcu(const UChar* text, int32_t length)
{
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), length);
}

// The ICU locale id of `locale`: its language, script and region, as "sr_Latn_RS". (ICU's tag
// parser would give the same for these tags, with more of its code and data loaded.)
QByteArray icuLocaleId(const QLocale& locale)
{
    return locale.bcp47Name().toLatin1().replace('-', '_');
}

// The locale's Gregorian calendar table with `key` in it; null when it cannot be opened.
Bundle gregorian(const QLocale& locale, const char* key)
{
    UErrorCode status = U_ZERO_ERROR;
    Bundle root(ures_open(nullptr, icuLocaleId(locale).constData(), &status));
    if (U_FAILURE(status))
        return nullptr;
    Bundle calendar(ures_getByKeyWithFallback(root.get(), "calendar", nullptr, &status));
    Bundle gregorian(ures_getByKeyWithFallback(calendar.get(), "gregorian", nullptr, &status));
    Bundle table(ures_getByKeyWithFallback(gregorian.get(), key, nullptr, &status));
    return U_FAILURE(status) ? nullptr : std::move(table);
}

// The pattern stored for `skeleton` itself among the locale's available formats; "" when there is
// none (the generator then has to build one).
QString storedPattern(const QLocale& locale, const QString& skeleton)
{
    Bundle formats = gregorian(locale, "availableFormats");
    if (!formats)
        return QString();
    UErrorCode status = U_ZERO_ERROR;
    Bundle entry(ures_getByKeyWithFallback(formats.get(), skeleton.toLatin1().constData(), nullptr, &status));
    if (U_FAILURE(status) || ures_getType(entry.get()) != URES_STRING)
        return QString();
    int32_t length = 0;
    const UChar* text = ures_getString(entry.get(), &length, &status);
    return U_FAILURE(status) ? QString() : fromIcu(text, length);
}

QString generatedPattern(const QLocale& locale, const QString& skeleton)
{
    // Patterns of the Gregorian calendar, the one the formatter writes (a locale whose own
    // calendar is another, as Thai or Persian, would otherwise get an era or its own months).
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray tag = locale.bcp47Name().toLatin1() + "-u-ca-gregory";
    icu::Locale icuLocale = icu::Locale::forLanguageTag(tag.constData(), status);
    if (U_FAILURE(status)) {
        status = U_ZERO_ERROR;
        icuLocale = icu::Locale::getRoot();
    }
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale, status));
    if (U_FAILURE(status) || !generator)
        return skeleton;
    const icu::UnicodeString in(reinterpret_cast<const char16_t*>(skeleton.utf16()), int32_t(skeleton.size()));
    const icu::UnicodeString best = generator->getBestPattern(in, status);
    if (U_FAILURE(status) || best.isEmpty())
        return skeleton;
    return fromIcu(best.getBuffer(), best.length());
}

} // namespace

QString DatePatternFormatter::bestPattern(const QLocale& locale, const QString& skeleton)
{
    // A stored pattern is what the generator gives for its own skeleton, but for the weekday,
    // which the generator widens to the abbreviated name: such skeletons are left to it.
    const bool weekday = skeleton.contains(QLatin1Char('E')) || skeleton.contains(QLatin1Char('c'))
                         || skeleton.contains(QLatin1Char('e'));
    const QString stored = weekday ? QString() : storedPattern(locale, skeleton);
    return stored.isEmpty() ? generatedPattern(locale, skeleton) : stored;
}

QString DatePatternFormatter::mediumDateShortTimePattern(const QLocale& locale)
{
    const auto at = [](const Bundle& patterns, int index) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t length = 0;
        const UChar* text = ures_getStringByIndex(patterns.get(), index, &length, &status);
        return U_FAILURE(status) ? QString() : fromIcu(text, length);
    };
    // Four time styles (full, long, medium, short), four date styles, the default glue, then the
    // glue of each date style: "{1}" is the date, "{0}" the time. A locale's "at time" glue, one per
    // date style, stands over the latter, as in ICU's date formatter.
    enum { shortTime = 3, mediumDate = 6, defaultGlue = 8, mediumGlue = 11, count = 13, atTimeMedium = 2 };
    if (Bundle patterns = gregorian(locale, "DateTimePatterns"); patterns && ures_getSize(patterns.get()) > defaultGlue) {
        const Bundle atTime = gregorian(locale, "DateTimePatterns%atTime");
        QString glue = atTime && ures_getSize(atTime.get()) > atTimeMedium ? at(atTime, atTimeMedium)
                       : ures_getSize(patterns.get()) >= count       ? at(patterns, mediumGlue)
                                                                     : at(patterns, defaultGlue);
        const QString date = at(patterns, mediumDate), time = at(patterns, shortTime);
        // Apostrophes before a brace or another apostrophe quote in the glue's own syntax; such a
        // glue is left to ICU. Any other quoted text stays as it is, quoted in the pattern too.
        const bool plainGlue = !glue.contains(QLatin1String("'{")) && !glue.contains(QLatin1String("'}"))
                               && !glue.contains(QLatin1String("''"));
        if (!date.isEmpty() && !time.isEmpty() && plainGlue && glue.contains(QLatin1String("{0}"))
            && glue.contains(QLatin1String("{1}")))
            return glue.replace(QLatin1String("{1}"), date).replace(QLatin1String("{0}"), time);
    }
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray tag = locale.bcp47Name().toLatin1() + "-u-ca-gregory";
    icu::Locale icuLocale = icu::Locale::forLanguageTag(tag.constData(), status);
    if (U_FAILURE(status))
        icuLocale = icu::Locale::getRoot();
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale));
    auto* simple = dynamic_cast<icu::SimpleDateFormat*>(format.get());
    if (!simple)
        return QString();
    icu::UnicodeString pattern;
    simple->toPattern(pattern);
    return fromIcu(pattern.getBuffer(), pattern.length());
}
