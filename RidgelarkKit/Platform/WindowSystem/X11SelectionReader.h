#pragma once
// Reads the plain text on the X server's CLIPBOARD selection, and the password manager's secret
// hint beside it, over an X connection and a thread of its own: the selection's owner is another
// program, which may send a large text slowly in pieces (INCR), stop answering halfway or end in
// the middle of it, and only this thread waits for it, never longer than the limits say.
//
// A read asks the owner which forms it offers (TARGETS), then the hint when offered, then the
// text in the first of UTF8_STRING, text/plain;charset=utf-8, text/plain, STRING (Latin-1) and
// TEXT it offers (an owner that does not list its forms is asked for UTF8_STRING, then STRING).
// It gives up when the owner leaves a step unanswered for `quiet`, when the whole read takes
// longer than `whole`, and when the text is longer than `maxBytes`: a text over the limit is not
// taken in part. Reads run one after the other, in the order asked for.
#include "Platform/WindowSystem/Clipboard.h"

#include <QByteArray>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

using X11SelectionLimits = ClipboardReadLimits;

class X11SelectionReader {
public:
    using Limits = X11SelectionLimits;
    // What a read gives: the content (without a text when there is no owner or it offers no
    // plain-text form), or nullopt when the read failed: no answer in time, the owner left or
    // refused the text it offered, a text over the limit, no X server.
    using Done = std::function<void(std::optional<ClipboardContent>)>;

    // `display` as DISPLAY holds it (empty: DISPLAY's own). The connection is made by the first
    // read, and made again after a read that failed.
    explicit X11SelectionReader(QByteArray display, Limits limits = {});
    // Leaves a read under way at once, without calling its `done`, and those still waiting.
    ~X11SelectionReader();
    X11SelectionReader(const X11SelectionReader&) = delete;
    X11SelectionReader& operator=(const X11SelectionReader&) = delete;

    // Reads the selection once the reads asked for before are over, and calls `done` with what
    // it read, on the reader's thread.
    void read(Done done);

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};
