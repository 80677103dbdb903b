#pragma once
// The desktop's clipboard (the X11 CLIPBOARD selection), as the clipboard history reads it: a
// change counter that rises on every change by anyone, the plain text on it and whether its owner
// marked it as a secret (a password manager's hint), and writing a text back.
#include <QString>
#include <memory>
#include <optional>

struct ClipboardContent {
    std::optional<QString> text; // the plain-text form; nullopt when there is none
    bool secret = false;         // the owner asked that it not be recorded
};

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Rises by one on every change of the clipboard's content, ours included. Counting starts
    // with the first call.
    virtual qint64 changeCount() = 0;
    virtual ClipboardContent read() = 0;
    // Replaces the content with one plain text.
    virtual void writeText(const QString& text) = 0;
    // Replaces the content with one plain text marked as a secret (a password): clipboard
    // histories, ours and the desktop's, leave it out.
    virtual void writeSecret(const QString& text) = 0;

    // The application's clipboard (QClipboard).
    static std::unique_ptr<Clipboard> system();
};
