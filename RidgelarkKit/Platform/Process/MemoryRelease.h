#pragma once
// Gives memory that only spares work back. The heap's free pages go back to the system (glibc
// keeps freed memory for later allocations); the stores of things worked out or drawn lately
// (laid-out texts, tile backdrops, shadows) and the font engines no text holds any longer are
// emptied. Emptying makes whatever is shown next make its entries anew, which a user waits for:
// the panel does it only once it has stayed closed a while, and gives back just the free pages
// when it comes to rest otherwise. Costs a few milliseconds; the main thread only.
#include <functional>

namespace MemoryRelease {

// A store that only spares work: `forget` empties it. It takes part in forgetKept() for as long
// as it lives.
class KeptStore {
public:
    explicit KeptStore(std::function<void()> forget);
    ~KeptStore();
    KeptStore(const KeptStore&) = delete;
    KeptStore& operator=(const KeptStore&) = delete;

private:
    friend void forgetKept();
    std::function<void()> forget_;
    KeptStore* next_ = nullptr;
};

// Empties every kept store and Qt's font cache, then gives the freed pages back. An engine that
// a laid-out text still holds stays; the others go with their faces and glyphs, and a font
// loads its engine again when next drawn.
void forgetKept();

// Only the heap's free pages; does nothing where the C library has no such call.
void returnFreePages();

// Whether forgetKept() empties Qt's font cache: only in a build that found Qt's private font
// header for this Qt version.
bool clearsFontCache();

// How many times forgetKept() ran (for tests).
int forgetCount();

} // namespace MemoryRelease
