#pragma once
// One Unicode date pattern ("EEEE, d MMM", "HH:mm") for one locale, formatted by ICU. The zone is
// handed over as the fixed offset in effect at the formatted moment, so Qt's zone data decides
// the wall time everywhere.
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

    // False when ICU could not make a formatter for the locale (format() then gives "").
    bool isValid() const;
    // Switches to another pattern (nothing happens when it is the current one).
    void setPattern(const QString& pattern);
    // `date` as the wall time `offsetSeconds` east of UTC; "" for an invalid date.
    QString format(const QDateTime& date, int offsetSeconds);

    // The locale's own pattern for the fields of a skeleton ("yMMMM": the month's full name and
    // the year, in the locale's order); the skeleton itself when ICU has none.
    static QString bestPattern(const QLocale& locale, const QString& skeleton);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};
