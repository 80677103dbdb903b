/*
 * Flushes stdio by hand because _exit() drops whatever is still buffered.
 */
#include "Platform/Process/ProcessEnd.h"

#include <cstdio>
#include <unistd.h>

void ProcessEnd::endNow(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    ::_exit(status);
}
