#pragma once
// A short history of the plain texts copied to the clipboard, newest first, no two equal (texts
// that differ only in composed and decomposed characters count as equal), at most kMaxItems. It
// lives in memory only. The clipboard tile calls capture() on every tick while it is shown, so
// texts are collected only then; a text the clipboard's owner marks as secret is never recorded.
// The clipboard is read away from the panel's thread (its owner is another program, which may be
// slow or stop answering): the text joins the history when the read is over, and a read that
// fails (no answer in time, or a text over the reader's 32 MiB, on X11 and where a Wayland
// compositor offers data control) leaves the history as it was; the same content is not asked
// for again.
// What the history holds is bounded: a text of up to kMaxWholeChars characters is kept whole and
// can be put back on the clipboard; a longer one is cut: its entry keeps only the start the tile
// shows and the size of the whole copy, and is never put back (half of a copy pasted as if it were
// all of it would lose the rest unseen). The entries together hold at most kMaxHeldChars
// characters; beyond that the oldest go. An entry is compared by a digest of its whole text's
// composed form, worked out in pieces, so that a cut entry is still the same as a later copy of
// the same text and no entry keeps a second copy of its text for the comparison.
// What the comparison and the tile need of a text (its digest, the start of its first line, its
// size) is worked out once, when it is recorded, so a text of many megabytes costs a look or a
// paint no more than a short one. The digest costs time in proportion to the text's length; for
// a text longer than kInlineKeyChars it is worked out on the shared thread pool, and the text
// joins the history when it is ready (texts copied meanwhile join after it, in the order they
// were copied).
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <deque>
#include <memory>

class Clipboard;
struct ClipboardContent;

class ClipboardStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList history READ history NOTIFY historyChanged)
public:
    static constexpr int kMaxItems = 12;
    // The most characters of an entry's first line that the tile is given to show.
    static constexpr qsizetype kShownChars = 200;
    // The longest text whose digest is worked out on the calling thread.
    static constexpr qsizetype kInlineKeyChars = 64 * 1024;
    // The longest text an entry keeps whole (1 MiB in memory); a longer copy is cut.
    static constexpr qsizetype kMaxWholeChars = 512 * 1024;
    // The most characters the entries hold together (4 MiB in memory).
    static constexpr qsizetype kMaxHeldChars = 4 * kMaxWholeChars;

    struct Entry {
        QString text;     // the copied text, whole; empty for a cut entry
        QString shown;    // what the tile shows: shownLine() of the copy, ending in "…" when cut
        qint64 bytes = 0; // the size of the whole copy in UTF-8
        bool cut = false; // the copy was longer than kMaxWholeChars and only its start is kept
        QByteArray key;   // comparisonDigest() of the whole copy
    };

    // What is on the clipboard now is not taken into the history; only later changes are.
    explicit ClipboardStore(std::shared_ptr<Clipboard> clipboard, QObject* parent = nullptr);
    ~ClipboardStore() override;

    const QList<Entry>& entries() const { return entries_; }
    // Each entry's text: the whole copy, or for a cut entry the start that the tile shows.
    QStringList history() const;
    // The characters the entries hold: their texts and the lines the tile shows.
    qsizetype heldChars() const;
    // What the tile shows of a text: the first line (line breaks before it skipped), at most
    // kShownChars characters with tabs as spaces, and "…" when cut.
    static QString shownLine(const QString& text);
    // What a text is compared by: its canonical composed form (NFC), in time proportional to its
    // length. A text already composed is its own key (shared, not copied). A letter with more
    // than 30 marks on it (sorting them would cost the square of their number) stays in the key
    // as it was copied; the text around it is composed.
    static QString comparisonKey(const QString& text);
    // A digest (SHA-256) of comparisonKey(text), worked out in pieces of at most kInlineKeyChars
    // so that the composed form of a long text is never held whole.
    static QByteArray comparisonDigest(const QString& text);

    // Looks at the clipboard when it changed since the last look and no read is under way, and
    // records its text once it has been read.
    void capture();
    // Puts a whole entry's text on the clipboard; the history keeps its order. A cut entry is not
    // put back: false, and the clipboard stays as it is.
    bool copy(const Entry& entry);
    // Whether a copy that a look saw is still on its way into the history: being read, or
    // waiting for its digest.
    bool isRecording() const { return reading_ || !waiting_.empty(); }

signals:
    void historyChanged();

private:
    struct Waiting {
        quint64 id = 0;
        Entry entry;
        bool keyed = false;
    };
    struct Measure {
        QByteArray key;
        qint64 bytes = 0;
    };
    static Measure measure(const QString& text);
    static Entry entryOf(const QString& text);
    void take(const ClipboardContent& content);
    void record(Entry entry);
    void keyReady(quint64 id, const Measure& measure);
    void recordReady();

    std::shared_ptr<Clipboard> clipboard_;
    QList<Entry> entries_;
    qint64 lastChangeCount_ = 0;
    bool reading_ = false;
    std::deque<Waiting> waiting_; // copied texts in the order they came, until they are recorded
    quint64 nextId_ = 0;
};
