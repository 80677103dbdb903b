#pragma once
// A short history of the plain texts copied to the clipboard, newest first, no two equal (texts
// that differ only in composed and decomposed characters count as equal), at most kMaxItems. It
// lives in memory only. The clipboard tile calls capture() on every tick while it is shown, so
// texts are collected only then; a text the clipboard's owner marks as secret is never recorded.
// A text of any size is kept as it was copied; what the comparison and the tile need of it (its
// composed form, the start of its first line) is worked out once, when it is recorded, so a
// text of many megabytes costs a look or a paint no more than a short one.
#include <QObject>
#include <QStringList>
#include <memory>

class Clipboard;

class ClipboardStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList history READ history NOTIFY historyChanged)
public:
    static constexpr int kMaxItems = 12;
    // The most characters of an entry's first line that the tile is given to show.
    static constexpr qsizetype kShownChars = 200;

    // What is on the clipboard now is not taken into the history; only later changes are.
    explicit ClipboardStore(std::shared_ptr<Clipboard> clipboard, QObject* parent = nullptr);

    const QStringList& history() const { return history_; }
    // What the tile shows of each history entry, in the same order: the first line (line breaks
    // before it skipped), at most kShownChars characters with tabs as spaces, and "…" when cut.
    const QStringList& shownLines() const { return shown_; }
    static QString shownLine(const QString& text);

    // Looks at the clipboard when it changed since the last look and records its text.
    void capture();
    // Puts one history text on the clipboard; the history keeps its order.
    void copy(const QString& text);

signals:
    void historyChanged();

private:
    std::shared_ptr<Clipboard> clipboard_;
    QStringList history_;
    QStringList keys_;  // each entry in composed form, compared with a new copy
    QStringList shown_; // shownLine() of each entry
    qint64 lastChangeCount_ = 0;
};
