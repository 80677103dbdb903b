#include "App/RidgelarkApp.h"

#include <malloc.h>

int main(int argc, char** argv)
{
    // The panel's images (glass layers, backing store) of a few hundred kilobytes come and go with
    // every expansion. A fixed threshold keeps such blocks in mappings of their own, handed back
    // when freed, instead of letting the heap grow to hold them; and two arenas keep the painting
    // helper threads from each holding a heap of their own.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_ARENA_MAX, 2);
    return RidgelarkApp::run(argc, argv);
}
