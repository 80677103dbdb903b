#pragma once
// The desktop's clipboard (the X11 CLIPBOARD selection, or the Wayland seat's selection), as the
// clipboard history reads it: a change counter that rises on every change by anyone, the plain
// text on it and whether its owner marked it as a secret (a password manager's hint), and writing
// a text back.
#include <QString>
#include <QtGlobal>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

// How long and how much a read of another program's clipboard may take: a text over `maxBytes`
// is not taken, an owner that sends nothing for `quiet` or takes longer than `whole` is given up.
struct ClipboardReadLimits {
    qsizetype maxBytes = 32 * 1024 * 1024;
    std::chrono::milliseconds quiet{2000};
    std::chrono::milliseconds whole{10000};
};

struct ClipboardContent {
    std::optional<QString> text; // the plain-text form; nullopt when there is none
    bool secret = false;         // the owner asked that it not be recorded
};

class Clipboard {
public:
    // What a read gives: the content, or nullopt when it could not be read (its owner did not
    // answer in time, left in the middle, or offered a text over the reader's limit).
    using ReadDone = std::function<void(std::optional<ClipboardContent>)>;

    virtual ~Clipboard() = default;
    // Rises by one on every change of the clipboard's content, ours included. Counting starts
    // with the first call: the content found then is no change.
    virtual qint64 changeCount() = 0;
    // Reads the content and calls `done` with it on the main thread, unless `context` is gone
    // by then. The main thread never waits for another program's answer: the read runs on a
    // thread with a connection of its own to the X server or the Wayland compositor, within a
    // time and size limit, and `done` comes later; reads run one after the other.
    virtual void read(QObject* context, ReadDone done) = 0;
    // Replaces the content with one plain text.
    virtual void writeText(const QString& text) = 0;
    // Replaces the content with one plain text marked as a secret (a password): clipboard
    // histories, ours and the desktop's, leave it out.
    virtual void writeSecret(const QString& text) = 0;

    // The application's clipboard (QClipboard). On X11 another program's content is read by an
    // X11SelectionReader. On Wayland, where the compositor offers data control, a
    // WaylandSelectionReader follows the selection and reads it whether or not the program has
    // the keyboard; elsewhere Qt sees the selection only while one of the program's surfaces
    // has the keyboard.
    static std::unique_ptr<Clipboard> system();
};
