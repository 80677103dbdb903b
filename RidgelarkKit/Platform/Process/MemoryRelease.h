#pragma once
// Gives memory that only spares work back. The heap's free pages go back to the system (glibc
// keeps freed memory for later allocations); the stores of things worked out or drawn lately
// (laid-out texts, tile backdrops, shadows) and the font engines no text holds any longer are
// emptied. For a moment when the panel has settled on what it shows (closed, or a page): what
// it no longer shows is not kept, and whatever it shows next makes its entries anew. Costs a
// few milliseconds; the main thread only.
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

// How many times forgetKept() ran (for tests).
int forgetCount();

} // namespace MemoryRelease
