#include "Services/Desktop/ClipboardStore.h"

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
    lastChangeCount_ = count;
    const ClipboardContent content = clipboard_->read();
    if (content.secret || !content.text || content.text->isEmpty())
        return;
    const QString& text = *content.text;
    const QString key = text.normalized(QString::NormalizationForm_C);
    bool removed = false;
    for (qsizetype i = keys_.size() - 1; i >= 0; --i) {
        if (keys_.at(i) == key) {
            history_.removeAt(i);
            keys_.removeAt(i);
            shown_.removeAt(i);
            removed = true;
        }
    }
    if (removed)
        emit historyChanged();
    history_.prepend(text);
    keys_.prepend(key);
    shown_.prepend(shownLine(text));
    emit historyChanged();
    if (history_.size() > kMaxItems) {
        history_.resize(kMaxItems);
        keys_.resize(kMaxItems);
        shown_.resize(kMaxItems);
        emit historyChanged();
    }
}

QString ClipboardStore::shownLine(const QString& text)
{
    const auto isBreak = [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r'); };
    qsizetype start = 0;
    while (start < text.size() && isBreak(text.at(start)))
        ++start;
    qsizetype end = start;
    while (end < text.size() && end - start < kShownChars && !isBreak(text.at(end)))
        ++end;
    // Never half a surrogate pair.
    if (end > start && end < text.size() && text.at(end - 1).isHighSurrogate())
        --end;
    QString line = text.mid(start, end - start);
    line.replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (end < text.size() && !isBreak(text.at(end)))
        line += QChar(0x2026);
    return line;
}

void ClipboardStore::copy(const QString& text)
{
    if (!clipboard_)
        return;
    clipboard_->writeText(text);
    lastChangeCount_ = clipboard_->changeCount();
}
