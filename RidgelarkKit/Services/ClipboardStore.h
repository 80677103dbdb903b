#pragma once
// A short history of the plain texts copied to the clipboard, newest first, no two equal (texts
// that differ only in composed and decomposed characters count as equal), at most kMaxItems. It
// lives in memory only. The clipboard tile calls capture() on every tick while it is shown, so
// texts are collected only then; a text the clipboard's owner marks as secret is never recorded.
#include <QObject>
#include <QStringList>
#include <memory>

class Clipboard;

class ClipboardStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList history READ history NOTIFY historyChanged)
public:
    static constexpr int kMaxItems = 12;

    // What is on the clipboard now is not taken into the history; only later changes are.
    explicit ClipboardStore(std::shared_ptr<Clipboard> clipboard, QObject* parent = nullptr);

    const QStringList& history() const { return history_; }

    // Looks at the clipboard when it changed since the last look and records its text.
    void capture();
    // Puts one history text on the clipboard; the history keeps its order.
    void copy(const QString& text);

signals:
    void historyChanged();

private:
    std::shared_ptr<Clipboard> clipboard_;
    QStringList history_;
    qint64 lastChangeCount_ = 0;
};
