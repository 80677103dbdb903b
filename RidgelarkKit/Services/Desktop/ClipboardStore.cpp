#include "Services/Desktop/ClipboardStore.h"

#include "Platform/WindowSystem/Clipboard.h"

#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <limits>
#include <unicode/unorm2.h>
#include <unicode/utf16.h>

ClipboardStore::ClipboardStore(std::shared_ptr<Clipboard> clipboard, QObject* parent)
    : QObject(parent), clipboard_(std::move(clipboard))
{
    if (clipboard_)
        lastChangeCount_ = clipboard_->changeCount();
}

ClipboardStore::~ClipboardStore() = default;

namespace {

// The most code points that may follow a normalization boundary before the next one (the marks
// on one letter) for that letter to be composed: putting marks in their canonical order costs
// the square of their number. Text has no more than a few; a longer run (marks stacked by the
// thousand) is compared as it was copied.
constexpr int kMostMarks = 30;

// The composed form of a piece of text that begins and ends at normalization boundaries.
void appendComposed(const UNormalizer2* nfc, QStringView piece, QString& key)
{
    if (piece.isEmpty())
        return;
    const auto* source = reinterpret_cast<const UChar*>(piece.utf16());
    const auto length = int32_t(piece.size());
    const qsizetype at = key.size();
    // The composed form is rarely longer than the text; when it is, ICU says how long it is.
    key.resize(at + piece.size());
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = unorm2_normalize(nfc, source, length, reinterpret_cast<UChar*>(key.data() + at), length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        key.resize(at + written);
        written = unorm2_normalize(nfc, source, length, reinterpret_cast<UChar*>(key.data() + at), written, &status);
    }
    if (U_FAILURE(status)) {
        key.resize(at);
        key.append(piece);
        return;
    }
    key.resize(at + written);
}

} // namespace

QString ClipboardStore::comparisonKey(const QString& text)
{
    // ICU's normaliser works in one pass over the text; a text it finds composed all through is
    // handed back as it is.
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status) || text.size() > std::numeric_limits<int32_t>::max() / 4)
        return text;
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = int32_t(text.size());
    const int32_t composed = unorm2_spanQuickCheckYes(nfc, source, length, &status);
    if (U_FAILURE(status) || composed == length)
        return text;

    // Pieces between boundaries compose on their own, so the text is composed up to each
    // overlong run, which stays as it is, and on from the boundary after it (the text's end
    // counts as a boundary).
    QString key;
    key.reserve(text.size());
    int32_t pieceStart = 0; // where the text still to be composed begins
    int32_t runStart = 0; // the last boundary seen
    int runLength = 0;
    for (int32_t i = 0;;) {
        const int32_t at = i;
        UChar32 c = 0;
        if (at < length)
            U16_NEXT(source, i, length, c);
        if (at < length && !unorm2_hasBoundaryBefore(nfc, c)) {
            ++runLength;
            continue;
        }
        if (runLength > kMostMarks) {
            appendComposed(nfc, QStringView(text).sliced(pieceStart, runStart - pieceStart), key);
            key.append(QStringView(text).sliced(runStart, at - runStart));
            pieceStart = at;
        }
        if (at == length)
            break;
        runStart = at;
        runLength = 0;
    }
    appendComposed(nfc, QStringView(text).sliced(pieceStart), key);
    return key;
}

void ClipboardStore::capture()
{
    if (!clipboard_)
        return;
    // One read at a time: a change made meanwhile is seen by the first look after it.
    if (reading_)
        return;
    const qint64 count = clipboard_->changeCount();
    if (count == lastChangeCount_)
        return;
    lastChangeCount_ = count;
    reading_ = true;
    clipboard_->read(this, [this](std::optional<ClipboardContent> content) {
        reading_ = false;
        // A read that failed records nothing: the history stays as it was.
        if (content)
            take(*content);
    });
}

void ClipboardStore::take(const ClipboardContent& content)
{
    if (content.secret || !content.text || content.text->isEmpty())
        return;
    const QString& text = *content.text;
    if (waiting_.empty() && text.size() <= kInlineKeyChars) {
        record(text, comparisonKey(text));
        return;
    }
    Waiting waiting;
    waiting.id = ++nextId_;
    waiting.text = text;
    if (text.size() <= kInlineKeyChars) {
        // Behind a long text still being composed: it joins the history after that one.
        waiting.key = comparisonKey(text);
        waiting.keyed = true;
        waiting_.push_back(std::move(waiting));
        return;
    }
    // A long text is composed on the thread pool; the tile and the panel go on meanwhile.
    const quint64 id = waiting.id;
    waiting_.push_back(std::move(waiting));
    auto promise = std::make_shared<QPromise<QString>>();
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id] {
        const QFuture<QString> future = watcher->future();
        watcher->deleteLater();
        keyReady(id, future.resultCount() > 0 ? future.result() : QString());
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, text] {
        promise->start();
        promise->addResult(comparisonKey(text));
        promise->finish();
    });
}

void ClipboardStore::keyReady(quint64 id, const QString& key)
{
    for (Waiting& waiting : waiting_)
        if (waiting.id == id) {
            // Without an answer (the pool ended first) the text is compared as it is.
            waiting.key = key.isNull() ? waiting.text : key;
            waiting.keyed = true;
        }
    recordReady();
}

void ClipboardStore::recordReady()
{
    while (!waiting_.empty() && waiting_.front().keyed) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        record(next.text, next.key);
    }
}

void ClipboardStore::record(const QString& text, const QString& key)
{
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
