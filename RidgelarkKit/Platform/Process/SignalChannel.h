#pragma once
// Process signals delivered on the Qt event loop. The handler installed for a signal only writes
// the signal's number to a socket pair; the main loop reads it and runs the signal's action in a
// later turn, one signal after the other in the order they arrived, so no program code runs inside
// the asynchronous handler. A handler runs with every signal blocked, so one signal's byte is
// written before the next one's handler starts. (The kernel itself merges a signal sent again
// while it is still pending, and hands signals that are pending together lowest number first.)
// Needs the application object.
#include <QtGlobal>
#include <functional>

namespace SignalChannel {
// The signals the program listens to.
extern const int userOne;   // SIGUSR1
extern const int userTwo;   // SIGUSR2
extern const int terminate; // SIGTERM
extern const int interrupt; // SIGINT
extern const int hangUp;    // SIGHUP

// Installs `action` for `signalNumber` in place of any action installed for it before (which may
// refer to an object that is gone by now); the action runs on the main thread. False when the
// signal cannot be caught.
bool install(int signalNumber, std::function<void()> action);

// Whether `signalNumber` has arrived since an action was first installed for it. Known as soon as
// the signal arrives (the handler notes it), before the event loop runs its action: work that
// keeps the main thread busy can ask whether it should stop.
bool arrived(int signalNumber);

// The id other programs send this process's signals to.
qint64 processId();
}
