#pragma once
// One file the program keeps its state in. Writes are atomic; a file that exists but could not be
// read or decoded is kept beside it as "<name>.unreadable" before the first write replaces it.
#include <QByteArray>
#include <QString>
#include <optional>

class Logger;

class StoredFile {
public:
    explicit StoredFile(QString path);

    const QString& path() const { return path_; }

    // The whole file, or nullopt when it is missing or cannot be read (a read error marks it
    // unreadable; a missing file does not).
    std::optional<QByteArray> read();

    // The caller could not decode what read() returned.
    void markUnreadable() { unreadable_ = true; }
    bool isMarkedUnreadable() const { return unreadable_; }

    // Replaces the file atomically, creating its folder when missing. A file marked unreadable is
    // first renamed to "<name>.unreadable" (one log line through `log`). On failure returns false
    // and puts the reason into `error`.
    bool write(const QByteArray& bytes, const Logger& log, QString* error = nullptr);

private:
    QString path_;
    bool unreadable_ = false;
};
