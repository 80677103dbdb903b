#include "Services/Core/AppSettings.h"

#include "Platform/Files/UserDefaults.h"
#include "support/TestEnvironment.h"

#include <QLocale>
#include <QSet>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

namespace {

// Formatting follows the default QLocale at construction; each test picks one.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) : saved_(QLocale()) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};

} // namespace

TEST(AppSettings, EmptyStoreGivesDefaultsAndWritesNothing)
{
    ScopedDefaults d;
    AppSettings s(d);
    EXPECT_TRUE(s.clock24h());
    EXPECT_TRUE(s.showSeconds());
    EXPECT_TRUE(s.celsius());
    EXPECT_EQ(s.refreshRate(), RefreshRate::balanced);
    EXPECT_EQ(s.language(), AppLanguage::english);
    EXPECT_EQ(s.hoverDelay(), 0.5);
    for (const char* key : {AppSettings::kClock24hKey, AppSettings::kShowSecondsKey, AppSettings::kCelsiusKey,
                            AppSettings::kRefreshRateKey, AppSettings::kLanguageKey, AppSettings::kHoverDelayKey})
        EXPECT_FALSE(d.defaults().contains(QLatin1String(key))) << key;
}

TEST(AppSettings, MalformedStoredValuesFallBackToDefaults)
{
    ScopedDefaults d;
    d.defaults().setString(AppSettings::kClock24hKey, QStringLiteral("false"));
    d.defaults().setDouble(AppSettings::kShowSecondsKey, 0);
    d.defaults().setString(AppSettings::kRefreshRateKey, QStringLiteral("Live"));
    d.defaults().setString(AppSettings::kLanguageKey, QStringLiteral("pt"));
    d.defaults().setString(AppSettings::kHoverDelayKey, QStringLiteral("1.5"));
    AppSettings s(d);
    EXPECT_TRUE(s.clock24h());
    EXPECT_TRUE(s.showSeconds());
    EXPECT_EQ(s.refreshRate(), RefreshRate::balanced);
    EXPECT_EQ(s.language(), AppLanguage::english);
    EXPECT_EQ(s.hoverDelay(), 0.5);
}

TEST(AppSettings, WellFormedStoredValuesAreRead)
{
    ScopedDefaults d;
    d.defaults().setBool(AppSettings::kClock24hKey, false);
    d.defaults().setBool(AppSettings::kCelsiusKey, false);
    d.defaults().setString(AppSettings::kRefreshRateKey, QStringLiteral("saver"));
    d.defaults().setString(AppSettings::kLanguageKey, QStringLiteral("it"));
    d.defaults().setDouble(AppSettings::kHoverDelayKey, 0);
    AppSettings s(d);
    EXPECT_FALSE(s.clock24h());
    EXPECT_FALSE(s.celsius());
    EXPECT_EQ(s.refreshRate(), RefreshRate::saver);
    EXPECT_EQ(s.language(), AppLanguage::italian);
    EXPECT_EQ(s.hoverDelay(), 0.0);
}

TEST(AppSettings, SettersSignalAndWriteEveryAssignmentWithTheStoredType)
{
    ScopedDefaults d;
    AppSettings s(d);
    int published = 0;
    QObject::connect(&s, &AppSettings::refreshRateChanged, [&] { ++published; });
    s.setRefreshRate(RefreshRate::live);
    EXPECT_EQ(published, 1);
    EXPECT_EQ(d.defaults().object(AppSettings::kRefreshRateKey), QVariant(QStringLiteral("live")));

    // An unchanged value is written again.
    d.defaults().removeObject(AppSettings::kRefreshRateKey);
    s.setRefreshRate(RefreshRate::live);
    EXPECT_EQ(d.defaults().object(AppSettings::kRefreshRateKey), QVariant(QStringLiteral("live")));

    s.setClock24h(false);
    s.setShowSeconds(false);
    s.setCelsius(false);
    s.setLanguage(AppLanguage::german);
    s.setHoverDelay(1.5);
    EXPECT_EQ(d.defaults().object(AppSettings::kClock24hKey).typeId(), QMetaType::Bool);
    EXPECT_FALSE(d.defaults().object(AppSettings::kShowSecondsKey).toBool());
    EXPECT_FALSE(d.defaults().object(AppSettings::kCelsiusKey).toBool());
    EXPECT_EQ(d.defaults().object(AppSettings::kLanguageKey), QVariant(QStringLiteral("de")));
    EXPECT_EQ(d.defaults().object(AppSettings::kHoverDelayKey), QVariant(1.5));

    AppSettings reread(d);
    EXPECT_FALSE(reread.clock24h());
    EXPECT_EQ(reread.language(), AppLanguage::german);
    EXPECT_EQ(reread.hoverDelay(), 1.5);
}

TEST(AppSettings, EnumerationsRoundTripAndRejectOtherStrings)
{
    const QStringList rates{"live", "balanced", "efficient", "saver"};
    const double intervals[] = {0.5, 1, 2, 5};
    for (size_t k = 0; k < allRefreshRates().size(); ++k) {
        EXPECT_EQ(toString(allRefreshRates()[k]), rates[int(k)]);
        EXPECT_EQ(tickInterval(allRefreshRates()[k]), intervals[k]);
        EXPECT_EQ(fromString<RefreshRate>(rates[int(k)]), allRefreshRates()[k]);
    }
    const QStringList languages{"en", "de", "fr", "es", "it"};
    for (size_t k = 0; k < allAppLanguages().size(); ++k)
        EXPECT_EQ(fromString<AppLanguage>(languages[int(k)]), allAppLanguages()[k]);
    EXPECT_FALSE(fromString<RefreshRate>(QStringLiteral("Balanced")));
    EXPECT_FALSE(fromString<AppLanguage>(QStringLiteral("english")));
    EXPECT_FALSE(fromString<AppLanguage>(QString()));
}

TEST(AppSettings, HoverDelayForTimersIsClampedWhileTheStoredValueStays)
{
    ScopedDefaults d;
    AppSettings s(d);
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double stored;
        int ms;
    } cases[] = {{0.5, 500}, {0, 0}, {1.0, 1000}, {-3, 0}, {1e300, std::numeric_limits<int>::max()},
                 {inf, std::numeric_limits<int>::max()}, {-inf, 0}, {std::nan(""), 500}};
    for (const auto& c : cases) {
        s.setHoverDelay(c.stored);
        EXPECT_EQ(s.hoverDelayMilliseconds(), c.ms) << c.stored;
        if (!std::isnan(c.stored)) {
            EXPECT_EQ(s.hoverDelay(), c.stored);
        }
    }
}

TEST(AppSettings, TranslationTableIsCompleteAndKeepsPunctuation)
{
    const QStringList keys = AppSettings::translationKeys();
    ASSERT_FALSE(keys.isEmpty());
    EXPECT_EQ(QSet<QString>(keys.begin(), keys.end()).size(), keys.size());
    for (const QString& key : keys) {
        EXPECT_EQ(AppSettings::translation(key, AppLanguage::english), key);
        for (AppLanguage language : allAppLanguages()) {
            const QString text = AppSettings::translation(key, language).value_or(QString());
            EXPECT_FALSE(text.trimmed().isEmpty()) << key.toStdString();
            EXPECT_EQ(text.endsWith(QLatin1Char(' ')), key.endsWith(QLatin1Char(' '))) << key.toStdString();
            EXPECT_EQ(text.contains(QLatin1String("(0s)")), key.contains(QLatin1String("(0s)"))) << key.toStdString();
            EXPECT_EQ(text.contains(QLatin1String("%1")), key.contains(QLatin1String("%1"))) << key.toStdString();
        }
    }
}

TEST(AppSettings, TellingRowsTranslateAsWritten)
{
    const struct {
        const char* key;
        const char* de;
        const char* fr;
        const char* es;
        const char* it;
    } rows[] = {
        {"Widgets", "Widgets", "Widgets", "Widgets", "Widget"},
        {"Current Version: ", "Aktuelle Version: ", "Version actuelle: ", "Versión actual: ", "Versione corrente: "},
        {"Immediate (0s)", "Sofort (0s)", "Immédiat (0s)", "Inmediato (0s)", "Immediato (0s)"},
    };
    ScopedDefaults d;
    AppSettings s(d);
    for (const auto& row : rows) {
        const QString key = QString::fromUtf8(row.key);
        const std::pair<AppLanguage, const char*> expected[] = {
            {AppLanguage::english, row.key}, {AppLanguage::german, row.de}, {AppLanguage::french, row.fr},
            {AppLanguage::spanish, row.es}, {AppLanguage::italian, row.it}};
        for (const auto& [language, text] : expected) {
            s.setLanguage(language);
            EXPECT_EQ(s.localized(key), QString::fromUtf8(text)) << row.key;
        }
    }
}

TEST(AppSettings, TextsWithoutARowAreReturnedUnchanged)
{
    ScopedDefaults d;
    AppSettings s(d);
    for (AppLanguage language : allAppLanguages()) {
        s.setLanguage(language);
        EXPECT_EQ(s.localized(QStringLiteral("Add a widget")), QStringLiteral("Add a widget"));
        EXPECT_EQ(s.localized(QStringLiteral("settings")), QStringLiteral("settings"));
        EXPECT_EQ(s.localized(QString()), QString());
    }
}

TEST(AppSettings, TemperatureRoundsHalvesAwayFromZero)
{
    ScopedDefaults d;
    AppSettings s(d);
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        bool celsius;
        double value;
        const char* text;
    } cases[] = {
        {true, 21.5, "22°"},   {false, 0, "32°"},     {true, -0.4, "0°"},      {true, -2.5, "-3°"},
        {true, 0.5, "1°"},     {false, 100, "212°"},  {false, -40, "-40°"},    {true, std::nan(""), "--°"},
        {true, inf, "--°"},    {false, -inf, "--°"},  {true, 1e300, "--°"},    {false, 1e308 * 10, "--°"},
    };
    for (const auto& c : cases) {
        s.setCelsius(c.celsius);
        EXPECT_EQ(s.temperature(c.value), QString::fromUtf8(c.text)) << c.value << " celsius=" << c.celsius;
    }
}

TEST(AppSettings, HourMinuteAndMeridiemFollowTheClockStyle)
{
    LocaleScope locale(QLocale(QLocale::English, QLocale::UnitedStates));
    ScopedDefaults d;
    AppSettings s(d);
    const QTimeZone utc = QTimeZone::utc();
    const QDateTime afternoon(QDate(2024, 3, 5), QTime(13, 5, 9), utc);
    const QDateTime night(QDate(2024, 3, 5), QTime(0, 7, 2), utc);

    EXPECT_EQ(s.hourMinute(afternoon, utc), QStringLiteral("13:05"));
    EXPECT_EQ(s.meridiem(afternoon, utc), QString());
    EXPECT_EQ(s.hourMinute(night, utc), QStringLiteral("00:07"));
    EXPECT_EQ(s.twoDigitSeconds(afternoon, utc), QStringLiteral("09"));

    s.setClock24h(false);
    EXPECT_EQ(s.hourMinute(afternoon, utc), QStringLiteral("1:05"));
    EXPECT_EQ(s.meridiem(afternoon, utc), QStringLiteral("PM"));
    EXPECT_EQ(s.hourMinute(night, utc), QStringLiteral("12:07"));
    EXPECT_EQ(s.meridiem(night, utc), QStringLiteral("AM"));

    // The zone decides the wall time, including its daylight saving time.
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    EXPECT_EQ(s.hourMinute(afternoon, berlin), QStringLiteral("2:05"));
    EXPECT_EQ(s.hourMinute(QDateTime(QDate(2024, 7, 5), QTime(13, 5), utc), berlin), QStringLiteral("3:05"));
    s.setClock24h(true);
    EXPECT_EQ(s.hourMinute(afternoon, berlin), QStringLiteral("14:05"));
}

TEST(AppSettings, MeridiemUsesTheLocaleSymbols)
{
    LocaleScope locale(QLocale(QLocale::Korean, QLocale::SouthKorea));
    ScopedDefaults d;
    d.defaults().setBool(AppSettings::kClock24hKey, false);
    AppSettings s(d);
    const QTimeZone utc = QTimeZone::utc();
    EXPECT_EQ(s.meridiem(QDateTime(QDate(2024, 3, 5), QTime(13, 5), utc), utc), QString::fromUtf8("오후"));
    EXPECT_EQ(s.meridiem(QDateTime(QDate(2024, 3, 5), QTime(9, 5), utc), utc), QString::fromUtf8("오전"));
}
