#pragma once
// How a failed assertion shows Qt's texts: as quoted text, not as the bytes of the object. The
// build includes this header first in every file of the unit tests, so each comparison of texts
// (and of lists of them) prints the same way.
#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
