/*
 * Checks how durations become text, how two dates become the days, hours and minutes left, how far
 * a moment is into its day, week or month, and how an instant becomes a date line. Zones are
 * passed in with each call that needs one. The first four tests compare against tables; the last
 * takes its expected texts from ICU itself.
 */
#include "Widgets/Time/CountdownDate.h"
#include "Widgets/Time/TimeTexts.h"

#include <QTimeZone>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <unicode/datefmt.h>
#include <unicode/simpletz.h>

using namespace TimeTexts;

namespace {

// A wall date and time; each case puts it in its own zone.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // UTC is only a carrier: it has no clock changes, so every wall time exists in it, and the
    // tests read back just date and time.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

const double kInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(TimeTextsTest, TimerAndStopwatchTexts)
{
    // Rounded to the nearest second, unlike the Pomodoro text, which cuts: 299.6 becomes 05:00 and
    // 5999.5 becomes 100:00. Minutes grow past 59 and take as many digits as they need.
    const std::pair<double, const char*> timer[] = {
        {0, "00:00"}, {0.4, "00:00"}, {299.4, "04:59"}, {299.6, "05:00"}, {1500, "25:00"},
        {3600, "60:00"}, {5999.5, "100:00"}, {kInf, "--:--"}, {std::nan(""), "--:--"},
    };
    for (const auto& [seconds, text] : timer)
        EXPECT_EQ(timerText(seconds), text) << seconds;

    // Rounding to hundredths has to carry, so 59.996 is 01:00.00 and not 00:60.00. 1e300 is finite
    // but gets the same dashes as infinity.
    const std::pair<double, const char*> stopwatch[] = {
        {0, "00:00.00"}, {1.234, "00:01.23"}, {1.734, "00:01.73"}, {59.996, "01:00.00"},
        {7503.07, "125:03.07"}, {kInf, "--:--.--"}, {1e300, "--:--.--"},
    };
    for (const auto& [seconds, text] : stopwatch)
        EXPECT_EQ(stopwatchText(seconds), text) << seconds;
}

TEST(TimeTextsTest, CountdownCountsCalendarDaysHoursAndMinutes)
{
    struct Case {
        const char* zone;
        QDateTime now;
        QDateTime target;
        CountdownLeft left;
    };
    // Seconds are dropped, so 3 min 59 s counts as 3. With 30 s to go all three numbers are 0, and
    // only the last field tells that from a reached target.
    const Case cases[] = {
        {"Europe/Berlin", local(2026, 12, 14, 10), local(2026, 12, 15, 12, 3, 59), {1, 2, 3, false}},
        {"Europe/Berlin", local(2026, 12, 14, 10), local(2026, 12, 14, 10, 0, 30), {0, 0, 0, false}},
        {"Europe/Berlin", local(2026, 12, 14, 10), local(2026, 12, 14, 10), {0, 0, 0, true}},
        {"Europe/Berlin", local(2026, 12, 14, 10), local(2026, 12, 1), {0, 0, 0, true}},
        {"Europe/Berlin", local(2026, 12, 31, 23, 59), local(2027, 1, 1), {0, 0, 1, false}},
        // Across the spring change (29 March 2026, 23 hours long): noon to noon is one day.
        {"Europe/Berlin", local(2026, 3, 28, 12), local(2026, 3, 29, 12), {1, 0, 0, false}},
        {"Europe/Berlin", local(2026, 3, 28, 12), local(2026, 3, 29, 11), {0, 22, 0, false}},
        // Across the autumn change (1 November 2026 in New York, 25 hours long).
        {"America/New_York", local(2026, 10, 31, 12), local(2026, 11, 1, 12), {1, 0, 0, false}},
        {"America/New_York", local(2026, 10, 31, 12), local(2026, 11, 1, 11, 30), {0, 24, 30, false}},
    };
    for (const Case& c : cases) {
        // The dates are made in the zone of the case, and the calendar counted is that zone's.
        const QTimeZone zone(c.zone);
        // Only the wall date and time are taken over; converting the UTC value with toTimeZone
        // would shift the hour.
        const QDateTime now(c.now.date(), c.now.time(), zone);
        const QDateTime target(c.target.date(), c.target.time(), zone);
        // Noon to 11:00 across the Berlin change is 23 hours on the clock but 22 real ones. Noon
        // to 11:30 in New York is 24 h 30 min, yet 0 days, as the next noon has not come.
        EXPECT_EQ(countdownLeft(now, target, zone), c.left)
            << c.zone << " " << target.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(countdownHoursMinutes({1, 2, 3, false}), "2h 3m left");
}

TEST(TimeTextsTest, PeriodProgressFollowsTheCalendar)
{
    struct Case {
        const char* zone;
        Period period;
        QDateTime at;
        Qt::DayOfWeek first;
        double fraction;
        int percent;
    };
    // By noon Berlin has lived 11 of its 23 hours and New York 13 of its 25. 15 February is 14
    // whole days into 28, so 0.5. Percentages are cut, not rounded: 86399 / 86400 gives 99.
    const Case cases[] = {
        {"Europe/Berlin", Period::day, local(2026, 12, 14, 0), Qt::Monday, 0, 0},
        {"Europe/Berlin", Period::day, local(2026, 12, 14, 12), Qt::Monday, 0.5, 50},
        {"Europe/Berlin", Period::day, local(2026, 12, 14, 23, 59, 59), Qt::Monday, 86399.0 / 86400, 99},
        // The 23-hour spring day and the 25-hour autumn day are measured over their real length.
        {"Europe/Berlin", Period::day, local(2026, 3, 29, 12), Qt::Monday, 11.0 / 23, 47},
        {"America/New_York", Period::day, local(2026, 11, 1, 12), Qt::Sunday, 13.0 / 25, 52},
        // Monday noon: 7 % into a Monday week, 21 % into a Sunday week.
        {"Europe/Berlin", Period::weekOfYear, local(2026, 12, 14, 12), Qt::Monday, 0.5 / 7, 7},
        {"Europe/Berlin", Period::weekOfYear, local(2026, 12, 14, 12), Qt::Sunday, 1.5 / 7, 21},
        {"Europe/Berlin", Period::weekOfYear, local(2026, 12, 13, 12), Qt::Monday, 6.5 / 7, 92},
        {"Europe/Berlin", Period::month, local(2026, 2, 15), Qt::Monday, 0.5, 50},
        {"Europe/Berlin", Period::month, local(2026, 12, 1), Qt::Monday, 0, 0},
    };
    for (const Case& c : cases) {
        const QTimeZone zone(c.zone);
        const QDateTime at(c.at.date(), c.at.time(), zone);
        const double f = periodProgress(c.period, at, c.first, zone);
        EXPECT_NEAR(f, c.fraction, 1e-9) << c.zone << " " << at.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(percent(f), c.percent) << at.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(periodProgress(Period::day, QDateTime(), Qt::Monday, QTimeZone::utc()), 0);
    // 100 is kept for a full period, so 0.9999 stays at 99. NaN needs an answer of its own, since
    // converting it to int is undefined in C++.
    const std::pair<double, int> percents[] = {{0.999, 99}, {0.9999, 99}, {1, 100}, {-0.5, 0}, {std::nan(""), 0}};
    for (const auto& [f, p] : percents)
        EXPECT_EQ(percent(f), p) << f;
}

TEST(TimeTextsTest, CountdownDateLineUsesTheLocalesMediumDateAndShortTime)
{
    struct Case {
        const char* zone;
        const char* locale;
        QDateTime utc;
        QString text;
    };
    // 23:00 UTC on 31 December is midnight of 1 January in Berlin, so day, month and year all move
    // with the zone. U+202F is a narrow no-break space; an ordinary space before AM would not
    // compare equal.
    const Case cases[] = {
        {"Europe/Berlin", "en_US", QDateTime(QDate(2026, 12, 31), QTime(23, 0), Qt::UTC), QString("Jan 1, 2027, 12:00\u202FAM")},
        {"Europe/Berlin", "de_DE", QDateTime(QDate(2026, 12, 31), QTime(23, 0), Qt::UTC), QString("01.01.2027, 00:00")},
        // Summer time in Berlin and New York.
        {"Europe/Berlin", "en_GB", QDateTime(QDate(2026, 7, 1), QTime(10, 30), Qt::UTC), QString("1 Jul 2026, 12:30")},
        {"America/New_York", "en_US", QDateTime(QDate(2026, 7, 1), QTime(10, 30), Qt::UTC), QString("Jul 1, 2026, 6:30\u202FAM")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CountdownDate::format(c.utc, QTimeZone(c.zone), QLocale(c.locale)), c.text) << c.locale;
    }
}

// Other scripts, digits, day periods and a glue of their own: the line is ICU's medium date and
// short time (of the Gregorian calendar), also for a locale whose time pattern holds a field only
// ICU writes ("Bh:mm" in Taiwan).
TEST(TimeTextsTest, CountdownDateLineIsIcusMediumDateAndShortTime)
{
    const QDateTime utc(QDate(2026, 3, 15), QTime(15, 30), Qt::UTC);
    const QTimeZone zone("Asia/Tokyo");
    for (const char* name : {"fr_FR", "ru_RU", "ja_JP", "zh_CN", "zh_TW", "ko_KR", "ar_EG", "hi_IN", "fa_IR", "th_TH",
                             "es_ES", "pl_PL"}) {
        const QLocale locale{QLatin1String(name)};
        UErrorCode status = U_ZERO_ERROR;
        // The calendar extension keeps the expected text Gregorian where ICU would pick another
        // calendar for the locale, such as the Buddhist one for th_TH.
        const icu::Locale icuLocale =
            icu::Locale::forLanguageTag((locale.bcp47Name().toLatin1() + "-u-ca-gregory").constData(), status);
        std::unique_ptr<icu::DateFormat> format(
            icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort, icuLocale));
        // SimpleTimeZone takes its offset in milliseconds, here 32400 s * 1000. The format takes
        // ownership of the zone, so nothing here deletes it.
        format->adoptTimeZone(new icu::SimpleTimeZone(zone.offsetFromUtc(utc) * 1000, icu::UnicodeString(u"Local")));
        icu::UnicodeString out;
        format->format(static_cast<UDate>(utc.toMSecsSinceEpoch()), out);
        EXPECT_EQ(CountdownDate::format(utc, zone, locale).toStdString(),
                  QString::fromUtf16(reinterpret_cast<const char16_t*>(out.getBuffer()), out.length()).toStdString())
            << name;
    }
}
