#include "Widgets/Time/CountdownDate.h"

#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>

#include <memory>
#include <optional>

namespace {

class Formatter {
public:
    explicit Formatter(const QLocale& qtLocale) : qtLocale_(qtLocale)
    {
        UErrorCode status = U_ZERO_ERROR;
        const QByteArray tag = qtLocale.bcp47Name().toLatin1();
        icu::Locale locale = icu::Locale::forLanguageTag(tag.constData(), status);
        if (U_FAILURE(status))
            locale = icu::Locale::getRoot();
        format_.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, locale));
    }

    QString format(const QDateTime& date, const QTimeZone& zone)
    {
        if (!date.isValid())
            return QString();
        // The zone is handed over as the offset in effect at the moment, so Qt's zone data
        // decides the wall time, as for every other time on the tiles.
        const QDateTime local = date.toTimeZone(zone);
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
