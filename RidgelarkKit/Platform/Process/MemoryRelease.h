#pragma once
// Gives the heap's free pages back to the system (glibc keeps freed memory for later
// allocations). For a moment when a great deal was just let go: the closed panel's pictures and
// views. Costs a few milliseconds; does nothing where the C library has no such call.
namespace MemoryRelease {
void returnFreePages();
}
