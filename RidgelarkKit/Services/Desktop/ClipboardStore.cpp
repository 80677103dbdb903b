#include "Services/Desktop/ClipboardStore.h"

#include "Platform/WindowSystem/Clipboard.h"

#include <QCryptographicHash>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <functional>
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

// Appends the composed form of `text` to `out`. With a `flush`, `out` is handed to it (and then
// emptied) each time it holds kInlineKeyChars characters or more, and once at the end, so that the
// composed form of a long text is never held whole.
void compose(const UNormalizer2* nfc, const QString& text, QString& out, const std::function<void(QString&)>& flush)
{
    // Pieces between boundaries compose on their own, so the text is composed up to each
    // overlong run, which stays as it is, and on from the boundary after it (the text's end
    // counts as a boundary); a long stretch without such runs is composed in pieces that end at
    // a boundary.
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = int32_t(text.size());
    const auto handOver = [&] {
        if (flush && out.size() >= ClipboardStore::kInlineKeyChars) {
            flush(out);
            out.resize(0);
        }
    };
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
            appendComposed(nfc, QStringView(text).sliced(pieceStart, runStart - pieceStart), out);
            out.append(QStringView(text).sliced(runStart, at - runStart));
            pieceStart = at;
            handOver();
        } else if (flush && at - pieceStart >= ClipboardStore::kInlineKeyChars) {
            appendComposed(nfc, QStringView(text).sliced(pieceStart, at - pieceStart), out);
            pieceStart = at;
            handOver();
        }
        if (at == length)
            break;
        runStart = at;
        runLength = 0;
    }
    appendComposed(nfc, QStringView(text).sliced(pieceStart), out);
    if (flush && !out.isEmpty()) {
        flush(out);
        out.resize(0);
    }
}

// Whether `text` is its own composed form as far as the comparison goes: composed all through,
// or too long for ICU's lengths (compared as it is).
bool composedAsItIs(const UNormalizer2* nfc, const QString& text)
{
    if (!nfc || text.size() > std::numeric_limits<int32_t>::max() / 4)
        return true;
    UErrorCode status = U_ZERO_ERROR;
    const auto length = int32_t(text.size());
    const int32_t composed = unorm2_spanQuickCheckYes(nfc, reinterpret_cast<const UChar*>(text.utf16()), length, &status);
    return U_FAILURE(status) || composed == length;
}

const UNormalizer2* composer()
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    return U_FAILURE(status) ? nullptr : nfc;
}

void addToHash(QCryptographicHash& hash, QStringView text)
{
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t))));
}

// The size of a text in UTF-8: a surrogate pair is four bytes, a lone half three (it is written
// as the replacement character).
qint64 utf8Size(QStringView text)
{
    qint64 bytes = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80)
            bytes += 1;
        else if (c < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes;
}

} // namespace

QString ClipboardStore::comparisonKey(const QString& text)
{
    // ICU's normaliser works in one pass over the text; a text it finds composed all through is
    // handed back as it is.
    const UNormalizer2* nfc = composer();
    if (composedAsItIs(nfc, text))
        return text;
    QString key;
    key.reserve(text.size());
    compose(nfc, text, key, {});
    return key;
}

QByteArray ClipboardStore::comparisonDigest(const QString& text)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const UNormalizer2* nfc = composer();
    if (composedAsItIs(nfc, text)) {
        addToHash(hash, text);
    } else {
        QString piece;
        compose(nfc, text, piece, [&hash](QString& composed) { addToHash(hash, composed); });
    }
    return hash.result();
}

ClipboardStore::Measure ClipboardStore::measure(const QString& text)
{
    return {comparisonDigest(text), utf8Size(text)};
}

ClipboardStore::Entry ClipboardStore::entryOf(const QString& text)
{
    Entry entry;
    entry.shown = shownLine(text);
    if (text.size() <= kMaxWholeChars) {
        entry.text = text;
        return entry;
    }
    // Only the start is kept: the shown line says that more follows.
    entry.cut = true;
    if (!entry.shown.endsWith(QChar(0x2026)))
        entry.shown += QChar(0x2026);
    return entry;
}

QStringList ClipboardStore::history() const
{
    QStringList texts;
    texts.reserve(entries_.size());
    for (const Entry& entry : entries_)
        texts.append(entry.cut ? entry.shown : entry.text);
    return texts;
}

qsizetype ClipboardStore::heldChars() const
{
    qsizetype held = 0;
    for (const Entry& entry : entries_)
        held += entry.text.size() + entry.shown.size();
    return held;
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
        Entry entry = entryOf(text);
        const Measure m = measure(text);
        entry.key = m.key;
        entry.bytes = m.bytes;
        record(std::move(entry));
        return;
    }
    Waiting waiting;
    waiting.id = ++nextId_;
    waiting.entry = entryOf(text);
    if (text.size() <= kInlineKeyChars) {
        // Behind a long text still being measured: it joins the history after that one.
        const Measure m = measure(text);
        waiting.entry.key = m.key;
        waiting.entry.bytes = m.bytes;
        waiting.keyed = true;
        waiting_.push_back(std::move(waiting));
        return;
    }
    // A long text is measured on the thread pool; the tile and the panel go on meanwhile. Only
    // the job holds the whole text (the entry holds no more than it keeps), and lets go of it
    // when it is done.
    const quint64 id = waiting.id;
    waiting_.push_back(std::move(waiting));
    auto promise = std::make_shared<QPromise<Measure>>();
    auto* watcher = new QFutureWatcher<Measure>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id] {
        const QFuture<Measure> future = watcher->future();
        watcher->deleteLater();
        keyReady(id, future.resultCount() > 0 ? future.result() : Measure{});
    });
    watcher->setFuture(promise->future());
    QThreadPool::globalInstance()->start([promise, whole = text]() mutable {
        promise->start();
        promise->addResult(measure(whole));
        whole = QString(); // gone before the entry is recorded
        promise->finish();
    });
}

void ClipboardStore::keyReady(quint64 id, const Measure& measure)
{
    for (Waiting& waiting : waiting_)
        if (waiting.id == id) {
            // Without an answer (the pool ended first) the entry is compared by what it keeps.
            waiting.entry.key = measure.key.isEmpty() ? comparisonDigest(waiting.entry.cut ? waiting.entry.shown : waiting.entry.text)
                                                      : measure.key;
            waiting.entry.bytes = measure.bytes;
            waiting.keyed = true;
        }
    recordReady();
}

void ClipboardStore::recordReady()
{
    while (!waiting_.empty() && waiting_.front().keyed) {
        Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        record(std::move(next.entry));
    }
}

void ClipboardStore::record(Entry entry)
{
    bool removed = false;
    for (qsizetype i = entries_.size() - 1; i >= 0; --i) {
        if (entries_.at(i).key == entry.key) {
            entries_.removeAt(i);
            removed = true;
        }
    }
    if (removed)
        emit historyChanged();
    entries_.prepend(std::move(entry));
    emit historyChanged();
    // The oldest go beyond the count and beyond the characters held; the new entry, which holds
    // at most kMaxWholeChars and its shown line, always stays.
    bool dropped = false;
    while (entries_.size() > 1 && (entries_.size() > kMaxItems || heldChars() > kMaxHeldChars)) {
        entries_.removeLast();
        dropped = true;
    }
    if (dropped)
        emit historyChanged();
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

bool ClipboardStore::copy(const Entry& entry)
{
    if (!clipboard_ || entry.cut)
        return false;
    clipboard_->writeText(entry.text);
    lastChangeCount_ = clipboard_->changeCount();
    return true;
}
