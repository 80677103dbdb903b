#pragma once
// Ending the process at once: standard output and error are flushed, then the process leaves
// without running destructors, static or of live objects, nor the handlers registered with atexit.
namespace ProcessEnd {
[[noreturn]] void endNow(int status);
}
