/*
 * Keeps the history by polling: capture() compares the clipboard's change count with the last one
 * seen and reads the content only when they differ. Without a clipboard both methods do nothing.
 */
#include "Services/ClipboardStore.h"

#include "Platform/Clipboard.h"

ClipboardStore::ClipboardStore(std::shared_ptr<Clipboard> clipboard, QObject* parent)
    : QObject(parent), clipboard_(std::move(clipboard))
{
    if (clipboard_)
        lastChangeCount_ = clipboard_->changeCount();
}

void ClipboardStore::capture()
{
    if (!clipboard_)
        return;
    const qint64 count = clipboard_->changeCount();
    if (count == lastChangeCount_)
        return;
    // The count was taken before the read, so a change that lands in between is picked up by the
    // next capture().
    lastChangeCount_ = count;
    const ClipboardContent content = clipboard_->read();
    if (content.secret || !content.text || content.text->isEmpty())
        return;
    const QString& text = *content.text;
    const QString key = text.normalized(QString::NormalizationForm_C);
    const auto removed = history_.removeIf([&key](const QString& entry) {
        return entry.normalized(QString::NormalizationForm_C) == key;
    });
    if (removed > 0)
        emit historyChanged();
    history_.prepend(text);
    emit historyChanged();
    if (history_.size() > kMaxItems) {
        history_.resize(kMaxItems);
        emit historyChanged();
    }
}

void ClipboardStore::copy(const QString& text)
{
    if (!clipboard_)
        return;
    clipboard_->writeText(text);
    // Taking over the count after the write keeps capture() from recording the program's own copy
    // and moving it to the front.
    lastChangeCount_ = clipboard_->changeCount();
}
