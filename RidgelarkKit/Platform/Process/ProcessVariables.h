#pragma once
// The process's environment variables for what is decided before the platform services exist:
// the Qt platform the program starts on and the diagnostics switch. The program reads them here,
// where it starts, and hands the values on.
#include <QByteArray>

namespace ProcessVariables {
// The variable's value; a null array when it is not set.
QByteArray value(const char* name);
// Sets or removes a variable of this process (and of the programs it starts).
void set(const char* name, const QByteArray& value);
void unset(const char* name);
}
