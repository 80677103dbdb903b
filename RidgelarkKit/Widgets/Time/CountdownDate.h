#pragma once
// The countdown tile's date line: the target in the locale's medium date style and short time
// style ("Jan 1, 2027, 12:00 AM" in American English), in the time zone given (local time).
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace CountdownDate {
// With the default locale as it stood on the first call (one shared formatter).
QString format(const QDateTime& date, const QTimeZone& zone);
QString format(const QDateTime& date, const QTimeZone& zone, const QLocale& locale);
}
