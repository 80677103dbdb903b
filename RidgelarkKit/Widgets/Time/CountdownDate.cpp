#include "Widgets/Time/CountdownDate.h"

#include "Services/Time/DatePatternFormatter.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>

#include <memory>
#include <optional>

namespace {

// ICU's own date and time formatter, for a locale whose pattern holds a field the pattern
// formatter does not write (a flexible day period, as "Bh:mm"). Building one loads the locale's
// whole calendar, number and zone data, so it is made only for such a locale.
class IcuFormatter {
public:
    explicit IcuFormatter(const QLocale& qtLocale) : qtLocale_(qtLocale)
    {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray tag = qtLocale.bcp47Name().toLatin1() + "-u-ca-gregory";
        icu::Locale locale = icu::Locale::forLanguageTag(tag.constData(), status);
        if (U_FAILURE(status))
            locale = icu::Locale::getRoot();
        format_.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    }

    QString format(const QDateTime& date, const QDateTime& local)
    {
        const int offset = local.offsetFromUtc();
        if (!format_)
            return qtLocale_.toString(local, QLocale::ShortFormat);
        if (offset_ != offset) {
            format_->adoptTimeZone(new icu::SimpleTimeZone(offset * 1000, icu::UnicodeString(u"Local")));
            offset_ = offset;
        }
        icu::UnicodeString out;
        format_->format(static_cast<UDate>(date.toMSecsSinceEpoch()), out);
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(out.getBuffer()), out.length());
    }

private:
    QLocale qtLocale_;
    std::unique_ptr<icu::DateFormat> format_;
    std::optional<int> offset_;
};

class Formatter {
public:
    explicit Formatter(const QLocale& locale)
        : Formatter(locale, DatePatternFormatter::mediumDateShortTimePattern(locale))
    {
    }

    QString format(const QDateTime& date, const QTimeZone& zone)
    {
        if (!date.isValid())
            return QString();
        // The zone is handed over as the offset in effect at the moment, so Qt's zone data
        // decides the wall time, as for every other time on the tiles.
        const QDateTime local = date.toTimeZone(zone);
        if (usePattern_)
            return pattern_.format(date, local.offsetFromUtc());
        if (!icu_)
            icu_ = std::make_unique<IcuFormatter>(locale_);
        return icu_->format(date, local);
    }

private:
    Formatter(const QLocale& locale, const QString& pattern)
        : locale_(locale), pattern_(locale, pattern), usePattern_(!pattern.isEmpty() && pattern_.isValid())
    {
    }

    QLocale locale_;
    DatePatternFormatter pattern_;
    bool usePattern_;
    std::unique_ptr<IcuFormatter> icu_;
};

} // namespace

namespace CountdownDate {

QString format(const QDateTime& date, const QTimeZone& zone)
{
    static Formatter shared{QLocale()};
    return shared.format(date, zone);
}

QString format(const QDateTime& date, const QTimeZone& zone, const QLocale& locale)
{
    return Formatter(locale).format(date, zone);
}

} // namespace CountdownDate
