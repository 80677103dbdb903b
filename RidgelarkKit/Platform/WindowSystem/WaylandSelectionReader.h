#pragma once
// Follows and reads the selection (the clipboard) of a Wayland seat through the compositor's data
// control (ext_data_control_v1, or zwlr_data_control_manager_v1 where that is missing), over a
// connection and a thread of its own. Unlike a program's own data device, data control reports
// every new selection whether or not one of the program's surfaces has the keyboard.
//
// The selection's owner is another program, which may send a large text slowly, stop in the
// middle or never answer: only this thread waits for it. A read asks for the password manager's
// hint when it is offered, then for the text in the first of text/plain;charset=utf-8,
// UTF8_STRING, text/plain, STRING (Latin-1) and TEXT offered, each through a pipe. It gives up when
// the owner sends nothing for `quiet`, when the whole read takes longer than `whole`, and when the
// text is longer than `maxBytes`: a text over the limit is not taken in part. Reads run one after
// the other, in the order asked for, each on the selection as it is when the read begins.
#include "Platform/WindowSystem/Clipboard.h"

#include <QByteArray>
#include <functional>
#include <memory>
#include <optional>

class WaylandSelectionReader {
public:
    using Limits = ClipboardReadLimits;
    // What a read gives: the content (without a text when the selection is empty or offers no
    // plain-text form), or nullopt when the read failed: no answer in time, the owner closed
    // before the end of a hint it offered, a text over the limit, no connection.
    using Done = std::function<void(std::optional<ClipboardContent>)>;

    // `display` as WAYLAND_DISPLAY holds it (empty: WAYLAND_DISPLAY's own). `changed` is called on
    // the reader's thread for every new selection but the first, which is the selection as it
    // was when the reader began, and but those that offer the type `ownType` (the program's own
    // copies, which it counts itself; empty: none are left out). The constructor waits until
    // the compositor has told the selection at the start (or that it offers no data control).
    WaylandSelectionReader(QByteArray display, std::function<void()> changed, QByteArray ownType = {},
                           Limits limits = {});
    // Leaves a read under way at once, without calling its `done`, and those still waiting.
    ~WaylandSelectionReader();
    WaylandSelectionReader(const WaylandSelectionReader&) = delete;
    WaylandSelectionReader& operator=(const WaylandSelectionReader&) = delete;

    // Whether the compositor answered and offers data control: only then are changes reported.
    bool following() const;

    // Reads the selection once the reads asked for before are over, and calls `done` with what
    // it read, on the reader's thread.
    void read(Done done);

private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
};
