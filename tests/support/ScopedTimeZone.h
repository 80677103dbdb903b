/*
 * Each guard saves the old process-wide value when built and restores it when destroyed, so guards
 * of one kind must end in reverse order.
 */
#pragma once
// Sets the process's local time zone (TZ) and, optionally, Qt's default locale for one test.
#include <QByteArray>
#include <QLocale>
#include <ctime>

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const QByteArray& zone) : saved_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        // The C library takes up the changed TZ here.
        tzset();
    }
    ~ScopedTimeZone()
    {
        // Null means TZ was unset; setting it empty instead would select UTC.
        if (saved_.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", saved_);
        tzset();
    }
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    QByteArray saved_;
};

class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) : saved_(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(saved_); }

private:
    QLocale saved_;
};
