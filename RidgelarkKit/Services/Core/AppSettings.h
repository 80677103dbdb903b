#pragma once
// The user's general preferences (clock style, temperature unit, refresh rate, language, hover
// delay), the translation table of the panel's own texts and the shared time and temperature
// formatting the widgets use.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <array>
#include <memory>
#include <optional>

// Parses the string form of a string-backed enumeration; nullopt for any other string
// (case-sensitive). Specialised next to each enumeration.
template <typename Enum>
std::optional<Enum> fromString(const QString& text);

// How often the shared tick fires while the panel is expanded.
enum class RefreshRate { live, balanced, efficient, saver };

QString toString(RefreshRate rate);
template <>
std::optional<RefreshRate> fromString<RefreshRate>(const QString& text);
inline std::optional<RefreshRate> refreshRateFromString(const QString& text) { return fromString<RefreshRate>(text); }
// Seconds between two ticks: 0.5, 1, 2 and 5.
double tickInterval(RefreshRate rate);
// Every case, in declaration order.
const std::array<RefreshRate, 4>& allRefreshRates();

// The interface language; stored as "en", "de", "fr", "es", "it".
enum class AppLanguage { english, german, french, spanish, italian };

QString toString(AppLanguage language);
template <>
std::optional<AppLanguage> fromString<AppLanguage>(const QString& text);
inline std::optional<AppLanguage> appLanguageFromString(const QString& text) { return fromString<AppLanguage>(text); }
// Every case, in declaration order.
const std::array<AppLanguage, 5>& allAppLanguages();

class UserDefaults;

class AppSettings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool clock24h READ clock24h WRITE setClock24h NOTIFY clock24hChanged)
    Q_PROPERTY(bool showSeconds READ showSeconds WRITE setShowSeconds NOTIFY showSecondsChanged)
    Q_PROPERTY(bool celsius READ celsius WRITE setCelsius NOTIFY celsiusChanged)
    Q_PROPERTY(double hoverDelay READ hoverDelay WRITE setHoverDelay NOTIFY hoverDelayChanged)
    Q_PROPERTY(RefreshRate refreshRate READ refreshRate WRITE setRefreshRate NOTIFY refreshRateChanged)
    Q_PROPERTY(AppLanguage language READ language WRITE setLanguage NOTIFY languageChanged)

public:
    static constexpr const char* kClock24hKey = "ridgelark.clock24h";
    static constexpr const char* kShowSecondsKey = "ridgelark.showSeconds";
    static constexpr const char* kCelsiusKey = "ridgelark.celsius";
    static constexpr const char* kRefreshRateKey = "ridgelark.refreshRate";
    static constexpr const char* kLanguageKey = "ridgelark.language";
    static constexpr const char* kHoverDelayKey = "ridgelark.hoverDelay";

    // Reads the six preferences from `defaults` (which must outlive it); writes nothing. The
    // formatters use the default QLocale of this moment.
    explicit AppSettings(UserDefaults& defaults, QObject* parent = nullptr);
    ~AppSettings() override;

    bool clock24h() const { return clock24h_; }
    bool showSeconds() const { return showSeconds_; }
    bool celsius() const { return celsius_; }
    RefreshRate refreshRate() const { return refreshRate_; }
    AppLanguage language() const { return language_; }
    // Seconds, as stored: not range-checked (0 expands at once).
    double hoverDelay() const { return hoverDelay_; }
    // The delay the panel waits: hoverDelay, with a NaN read as the default 0.5 s. The stored value
    // is left as it is. Every decision about the delay reads this, never the raw value.
    double effectiveHoverDelay() const;
    // effectiveHoverDelay in milliseconds, safe for a timer: rounded and clamped to 0…INT_MAX.
    int hoverDelayMilliseconds() const;

    // Each setter stores the value, signals and writes it to the store, on every assignment,
    // also when the value is unchanged.
    void setClock24h(bool value);
    void setShowSeconds(bool value);
    void setCelsius(bool value);
    void setRefreshRate(RefreshRate value);
    void setLanguage(AppLanguage value);
    void setHoverDelay(double value);

    // The text in the current language, or `text` itself when the table has no row for it.
    QString localized(const QString& text) const;
    // The table's text for `text` in `language`, nullopt without a row.
    static std::optional<QString> translation(const QString& text, AppLanguage language);
    // The keys of the translation table, in table order.
    static QStringList translationKeys();

    // "HH:mm" with the 24-hour clock, else "h:mm" (no leading zero), in `timeZone` (local time is
    // the wall clock's zone), with the locale's digits. An invalid date gives an empty string, here and in
    // meridiem() and twoDigitSeconds().
    QString hourMinute(const QDateTime& date, const QTimeZone& timeZone) const;
    // Empty with the 24-hour clock; otherwise the locale's AM or PM symbol.
    QString meridiem(const QDateTime& date, const QTimeZone& timeZone) const;
    // Two-digit seconds ("ss"), for the clock's seconds.
    QString twoDigitSeconds(const QDateTime& date, const QTimeZone& timeZone) const;
    // The value in the chosen unit, rounded half away from zero, followed by "°" ("22°", "-3°");
    // "--°" for a value that is not finite or whose rounded value does not fit 64 bits.
    QString temperature(double celsiusValue) const;

signals:
    void clock24hChanged();
    void showSecondsChanged();
    void celsiusChanged();
    void refreshRateChanged();
    void languageChanged();
    void hoverDelayChanged();

private:
    UserDefaults& defaults_;
    bool clock24h_ = true;
    bool showSeconds_ = true;
    bool celsius_ = true;
    RefreshRate refreshRate_ = RefreshRate::balanced;
    AppLanguage language_ = AppLanguage::english;
    double hoverDelay_ = 0.5;

    struct Formatters;
    std::unique_ptr<Formatters> formatters_;
};
