#include "App/RidgelarkApp.h"
#include "Debug/WidgetRenderHarness.h"

#include <cstring>
#include <malloc.h>

int main(int argc, char** argv)
{
    // The panel's images (glass layers, backing store) of a few hundred kilobytes come and go with
    // every expansion. A fixed threshold keeps such blocks in mappings of their own, handed back
    // when freed, instead of letting the heap grow to hold them; and two arenas keep the painting
    // helper threads from each holding a heap of their own.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 2);
    // Rendering the tiles to files is a short batch: the PNG encoder's buffers, freed after every
    // file, stay in the heap for the next one instead of being handed back and faulted in again.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], WidgetRenderHarness::kFlag) == 0)
            mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    }
    return RidgelarkApp::run(argc, argv);
}
