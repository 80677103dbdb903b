#pragma once
// The quick note: one plain text kept in "note.txt" of the application folder, exactly as typed
// (UTF-8, nothing added). The file is read once, when the first note tile opens the store. Every
// change is written atomically; the writes of quick typing are gathered into one (kSaveDelayMs
// after the last change), and a pending write is done before the program ends or the store goes.
//
// A file that is not valid UTF-8 gives an empty note and is kept aside as "note.txt.unreadable"
// before the first write replaces it.
#include "Platform/Files/StoredFile.h"

#include <QObject>
#include <QString>
#include <QTimer>

class NotesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    static constexpr int kSaveDelayMs = 300;

    explicit NotesStore(const QString& filePath, QObject* parent = nullptr,
                        StoredFile::Access access = StoredFile::Access::readWrite, SaveHealth* health = nullptr);
    ~NotesStore() override;

    // Reads the file; only the first call does anything.
    void open();
    bool isOpen() const { return open_; }
    const QString& filePath() const { return file_.path(); }

    const QString& text() const { return text_; }
    // Publishes the new text and schedules its write (nothing when unchanged).
    void setText(const QString& text);
    // Writes a pending change now.
    void flush();
    bool hasPendingWrite() const { return dirty_; }

    // The text of `bytes` when they are valid UTF-8 (a leading byte-order mark is kept as part of
    // the text); nullopt otherwise.
    static std::optional<QString> decode(const QByteArray& bytes);

signals:
    void textChanged();

private:
    StoredFile file_;
    QString text_;
    QTimer saveTimer_;
    bool open_ = false;
    bool dirty_ = false;
};
