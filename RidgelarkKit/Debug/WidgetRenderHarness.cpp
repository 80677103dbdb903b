#include "Debug/WidgetRenderHarness.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

bool WidgetRenderHarness::runIfRequested(int argc, char** argv)
{
    bool requested = false;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--render-widgets") == 0)
            requested = true;
    if (!requested)
        return false;
    std::fputs("RENDER_FAIL rendering is not available in this build\n", stderr);
    std::fflush(stderr);
    std::_Exit(1);
}
