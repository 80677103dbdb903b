/*
 * Saves the current default locale, which QLocale() returns, before replacing it, and puts it back
 * on destruction.
 */
#pragma once
// Sets Qt's default locale for one test.
#include <QLocale>

class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) : saved_(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(saved_); }
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    QLocale saved_;
};
