#pragma once
// The countdown tile's date line: the target in the locale's medium date style and short time
// style ("Jan 1, 2027, 12:00 AM" in American English), in the local time zone.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace CountdownDate {
// With the default locale as it stood on the first call (one shared formatter).
QString format(const QDateTime& date);
QString format(const QDateTime& date, const QLocale& locale);
}
