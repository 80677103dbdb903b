#pragma once
// A short history of the plain texts copied to the clipboard, newest first, no two equal (texts
// that differ only in composed and decomposed characters count as equal), at most kMaxItems. It
// lives in memory only. The clipboard tile calls capture() on every tick while it is shown, so
// texts are collected only then; a text the clipboard's owner marks as secret is never recorded.
// The clipboard is read away from the panel's thread (its owner is another program, which may be
// slow or stop answering): the text joins the history when the read is over, and a read that
// fails (no answer in time, or on X11 a text over the reader's 32 MiB) leaves the history as it
// was; the same content is not asked for again.
// A text of any size the clipboard gives is kept as it was copied; what the comparison and the tile need of it (its
// composed form, the start of its first line) is worked out once, when it is recorded, so a
// text of many megabytes costs a look or a paint no more than a short one. The composed form
// costs time in proportion to the text's length; for a text longer than kInlineKeyChars it is
// worked out on the shared thread pool, and the text joins the history when it is ready (texts
// copied meanwhile join after it, in the order they were copied).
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
    // The longest text whose composed form is worked out on the calling thread.
    static constexpr qsizetype kInlineKeyChars = 64 * 1024;

    // What is on the clipboard now is not taken into the history; only later changes are.
    explicit ClipboardStore(std::shared_ptr<Clipboard> clipboard, QObject* parent = nullptr);
    ~ClipboardStore() override;

    const QStringList& history() const { return history_; }
    // What the tile shows of each history entry, in the same order: the first line (line breaks
    // before it skipped), at most kShownChars characters with tabs as spaces, and "…" when cut.
    const QStringList& shownLines() const { return shown_; }
    static QString shownLine(const QString& text);
    // What a text is compared by: its canonical composed form (NFC), in time proportional to its
    // length. A text already composed is its own key (shared, not copied). A letter with more
    // than 30 marks on it (sorting them would cost the square of their number) stays in the key
    // as it was copied; the text around it is composed.
    static QString comparisonKey(const QString& text);

    // Looks at the clipboard when it changed since the last look and no read is under way, and
    // records its text once it has been read.
    void capture();
    // Puts one history text on the clipboard; the history keeps its order.
    void copy(const QString& text);
    // Whether a copy that a look saw is still on its way into the history: being read, or
    // waiting for its composed form.
    bool isRecording() const { return reading_ || !waiting_.empty(); }

signals:
    void historyChanged();

private:
    struct Waiting {
        quint64 id = 0;
        QString text;
        QString key;
        bool keyed = false;
    };
    void take(const ClipboardContent& content);
    void record(const QString& text, const QString& key);
    void keyReady(quint64 id, const QString& key);
    void recordReady();

    std::shared_ptr<Clipboard> clipboard_;
    QStringList history_;
    QStringList keys_;  // each entry in composed form, compared with a new copy
    QStringList shown_; // shownLine() of each entry
    qint64 lastChangeCount_ = 0;
    bool reading_ = false;
    std::deque<Waiting> waiting_; // copied texts in the order they came, until they are recorded
    quint64 nextId_ = 0;
};
