#include "Platform/Process/MemoryRelease.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void MemoryRelease::returnFreePages()
{
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
    ::malloc_trim(0);
#endif
}
