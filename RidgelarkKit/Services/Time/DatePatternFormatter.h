#pragma once
// One Unicode date pattern ("EEEE, d MMM", "HH:mm") for one locale, formatted from the locale's
// own names and digits (QLocale). The zone is handed over as the fixed offset in effect at the
// formatted moment, so Qt's zone data decides the wall time everywhere. Dates are Gregorian.
//
// Fields understood: y yy yyyy (u), Q/q (numeric), M..MMMMM, L..LLLLL, d, D, E..EEEEE,
// e/c (numeric, and names from eee/ccc on), a, h H K k, m, s, S (fractions), A; quoted literals
// ('…', and '' for a quote). Era, week, zone and flexible day-period fields (G Y w W F g z Z O v V
// X x b B U r) are not: a pattern with one of them is not valid.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <memory>

class DatePatternFormatter {
public:
    DatePatternFormatter(const QLocale& locale, const QString& pattern);
    ~DatePatternFormatter();
    DatePatternFormatter(const DatePatternFormatter&) = delete;
    DatePatternFormatter& operator=(const DatePatternFormatter&) = delete;

    // False when the current pattern holds a field this formatter does not know (format() then
    // gives "").
    bool isValid() const;
    // Switches to another pattern (nothing happens when it is the current one).
    void setPattern(const QString& pattern);
    // `date` as the wall time `offsetSeconds` east of UTC; "" for an invalid date.
    QString format(const QDateTime& date, int offsetSeconds);

    // The locale's own Gregorian pattern for the fields of a skeleton ("yMMMM": the month's full
    // name and the year, in the locale's order); the skeleton itself when none is known.
    // Kept in its own source: it asks ICU's locale data.
    static QString bestPattern(const QLocale& locale, const QString& skeleton);
    // The locale's Gregorian pattern of a medium date with a short time ("MMM d, y, h:mm a" in
    // American English); "" when the locale data has none.
    static QString mediumDateShortTimePattern(const QLocale& locale);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
