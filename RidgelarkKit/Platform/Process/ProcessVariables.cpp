/*
 * Thin wrappers over Qt's calls for the process's own environment, which work without a
 * QCoreApplication.
 */
#include "Platform/Process/ProcessVariables.h"

#include <QtGlobal>

QByteArray ProcessVariables::value(const char* name)
{
    return qgetenv(name);
}

void ProcessVariables::set(const char* name, const QByteArray& value)
{
    qputenv(name, value);
}

void ProcessVariables::unset(const char* name)
{
    qunsetenv(name);
}
