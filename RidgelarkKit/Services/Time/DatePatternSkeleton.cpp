// The one use of ICU's pattern generator: the locale's own pattern for a skeleton. Apart from the
// formatter so that formatting dates never loads ICU's data.
#include "Services/Time/DatePatternFormatter.h"

#include <memory>
#include <unicode/dtptngen.h>

QString DatePatternFormatter::bestPattern(const QLocale& locale, const QString& skeleton)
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
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(best.getBuffer()), best.length());
}
