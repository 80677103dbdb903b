#pragma once
// One file the program keeps its state in. Writes are atomic; a file that exists but could not be
// read or decoded is kept beside it as "<name>.unreadable" before the first write replaces it.
//
// Only a regular file of at most kMaxSize bytes is read: a device, a pipe, a folder or a larger
// file in its place counts as unreadable, so whatever sits at the path can neither block nor
// exhaust the program.
#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

class Logger;
class SaveHealth;

class StoredFile {
public:
    static constexpr qint64 kMaxSize = 16 * 1024 * 1024;

    // readOnly: the file is read and nothing beside it is ever changed; write() refuses.
    enum class Access { readWrite, readOnly };

    // `health`, when given, hears of every write's outcome (a refusal of a readOnly file is none);
    // it must outlive this object.
    explicit StoredFile(QString path, Access access = Access::readWrite, SaveHealth* health = nullptr);

    const QString& path() const { return path_; }
    bool isReadOnly() const { return access_ == Access::readOnly; }

    // The whole file, or nullopt when it is missing or cannot be read (anything but a missing
    // file marks it unreadable). The first read of each writable StoredFile also removes
    // temporary files an interrupted write of this path left behind ("<name>.XXXXXX").
    std::optional<QByteArray> read();

    // read() through `decode` (the bytes to an optional value): nullopt for a missing or
    // unreadable file, and for one that does not decode, which is then marked unreadable and
    // reported through `log` with `notice` (its %1 the path).
    template <typename Decode>
    auto readDecoded(Decode decode, const Logger& log, const QString& notice)
        -> decltype(decode(std::declval<const QByteArray&>()))
    {
        const auto bytes = read();
        if (!bytes)
            return std::nullopt;
        auto value = decode(*bytes);
        if (!value)
            refuse(log, notice);
        return value;
    }

    // The caller could not decode what read() returned.
    void markUnreadable() { unreadable_ = true; }
    bool isMarkedUnreadable() const { return unreadable_; }

    // Replaces the file atomically, creating its folder when missing. A file marked unreadable is
    // first moved to the first free name of "<name>.unreadable", "<name>.unreadable.2", ... (one
    // log line through `log`); an earlier copy is never replaced. On failure returns false and
    // puts the reason into `error`; the next write tries again. Either way the save health hears.
    bool write(const QByteArray& bytes, const Logger& log, QString* error = nullptr);

    // The whole file at `path` when it is a regular file of at most `cap` bytes, else nullopt
    // (a device or a pipe is never opened). `missing` tells a missing file from one that could
    // not be read.
    static std::optional<QByteArray> readRegular(const QString& path, qint64 cap, bool* missing = nullptr);

    // Moves whatever is at `path` to the first free "<path>.unreadable[.N]" name without ever
    // replacing anything there. Returns the name used, or nullopt with the reason in `error`.
    static std::optional<QString> keepAside(const QString& path, QString* error = nullptr);

    // Removes regular files named "<name>.XXXXXX" (six letters or digits) beside `path`: the
    // temporary files of atomic writes that never finished.
    static void removeStaleTemporaries(const QString& path);

private:
    void refuse(const Logger& log, const QString& notice);
    bool writeFile(const QByteArray& bytes, const Logger& log, QString* error);

    QString path_;
    Access access_;
    SaveHealth* health_;
    bool unreadable_ = false;
    bool swept_ = false;
};
