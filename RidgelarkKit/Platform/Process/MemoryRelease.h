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
// as it lives. A store given `age` and `forgetAged` also takes part in a release in steps: `age`
// sets what it holds aside as old, still served (an old entry asked for again is held anew), and
// `forgetAged` lets go of the old entries nobody asked for since.
class KeptStore {
public:
    explicit KeptStore(std::function<void()> forget, std::function<void()> age = {},
                       std::function<void()> forgetAged = {});
    ~KeptStore();
    KeptStore(const KeptStore&) = delete;
    KeptStore& operator=(const KeptStore&) = delete;

private:
    friend void forgetKept();
    friend void ageKept();
    friend bool forgetAged(int);
    std::function<void()> forget_;
    std::function<void()> age_;
    std::function<void()> forgetAged_;
    KeptStore* next_ = nullptr;
};

// Empties every kept store and Qt's font cache of the engines nothing else holds, then gives the
// freed pages back. An engine that a live font or a laid-out text holds stays cached, with its
// glyphs; the others go with their faces, and a font loads its engine again when next drawn.
void forgetKept();

// The release in steps, each short, that keeps what is drawn meanwhile: ageKept() sets every
// store's entries aside as old; what is drawn then takes back the entries it uses; forgetAged(i)
// lets go of the old entries left in the i-th store (all of a store that does not age), false
// when there is no i-th store; returnFreePages() at the end. Nothing is made anew for what is
// drawn between the steps.
void ageKept();
bool forgetAged(int index);

// Lets go of the font engines alone, as forgetKept() does.
void forgetFonts();

// Only the heap's free pages; does nothing where the C library has no such call.
void returnFreePages();

// Whether forgetKept() empties Qt's font cache: only in a build that found Qt's private font
// header for this Qt version.
bool clearsFontCache();

// How many times the kept stores were let go: forgetKept(), or a release in steps (ageKept()).
int forgetCount();

} // namespace MemoryRelease
