/*
 * Formats moments as text through an ICU formatter built once and then reused, since building one
 * is costly. The pattern and the zone offset last applied are remembered beside it, so repeated
 * calls touch ICU's settings only when one of them changes. A failed construction leaves no
 * formatter, and the other methods test for that first.
 */
#include "Services/DatePatternFormatter.h"

#include <optional>
#include <unicode/dtptngen.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>

namespace {
icu::UnicodeString toUnicode(const QString& text)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<int32_t>(text.size()));
}

icu::Locale icuLocale(const QLocale& locale)
{
    // A tag ICU rejects falls back to the root locale, so callers get a usable locale and need no
    // error path.
    UErrorCode status = U_ZERO_ERROR;
    const QByteArray tag = locale.bcp47Name().toLatin1();
    icu::Locale out = icu::Locale::forLanguageTag(tag.constData(), status);
    return U_FAILURE(status) ? icu::Locale::getRoot() : out;
}
} // namespace

struct DatePatternFormatter::Impl {
    std::unique_ptr<icu::SimpleDateFormat> format;
    QString pattern;
    // In seconds; empty until the first format(), so that call sets the zone whatever its offset,
    // 0 included.
    std::optional<int> offset;
};

DatePatternFormatter::DatePatternFormatter(const QLocale& locale, const QString& pattern)
    : impl_(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    impl_->format = std::make_unique<icu::SimpleDateFormat>(toUnicode(pattern), icuLocale(locale), status);
    if (U_FAILURE(status))
        impl_->format.reset();
    impl_->pattern = pattern;
}

// Defined here because the unique_ptr can delete Impl only where the type is complete.
DatePatternFormatter::~DatePatternFormatter() = default;

bool DatePatternFormatter::isValid() const
{
    return impl_->format != nullptr;
}

void DatePatternFormatter::setPattern(const QString& pattern)
{
    if (!impl_->format || impl_->pattern == pattern)
        return;
    // Replaces the pattern alone: the formatter keeps its zone, so the remembered offset stays
    // true.
    impl_->format->applyPattern(toUnicode(pattern));
    impl_->pattern = pattern;
}

QString DatePatternFormatter::format(const QDateTime& date, int offsetSeconds)
{
    if (!impl_->format || !date.isValid())
        return QString();
    if (impl_->offset != offsetSeconds) {
        // ICU counts in milliseconds: 3600 becomes 3600000, one hour east. The formatter takes
        // ownership of the zone and deletes it.
        impl_->format->adoptTimeZone(new icu::SimpleTimeZone(offsetSeconds * 1000, icu::UnicodeString(u"Local")));
        impl_->offset = offsetSeconds;
    }
    icu::UnicodeString out;
    impl_->format->format(static_cast<UDate>(date.toMSecsSinceEpoch()), out);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.getBuffer()), out.length());
}

QString DatePatternFormatter::bestPattern(const QLocale& locale, const QString& skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocale(locale), status));
    if (U_FAILURE(status) || !generator)
        return skeleton;
    const icu::UnicodeString best = generator->getBestPattern(toUnicode(skeleton), status);
    if (U_FAILURE(status) || best.isEmpty())
        return skeleton;
    // The length is passed because ICU's buffer need not end in a null.
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(best.getBuffer()), best.length());
}
