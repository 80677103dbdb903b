#pragma once
// The pinned shortcuts: names in the order they were added, kept in "shortcuts.json" of the
// application folder as a compact JSON array of strings. A shortcut runs the executable file of
// its name in the folder "shortcuts" beside it. The list is read once, when the first shortcuts
// tile opens the store, and the whole file is rewritten after every change.
//
// A file that is not such an array gives an empty list and is kept aside as
// "shortcuts.json.unreadable" before the first write replaces it.
#include "Platform/Files/StoredFile.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>

class ScriptRunner;

class ShortcutsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QStringList names READ names NOTIFY namesChanged)
public:
    ShortcutsStore(const QString& filePath, const QString& scriptsFolder, std::shared_ptr<ScriptRunner> runner,
                   QObject* parent = nullptr, StoredFile::Access access = StoredFile::Access::readWrite,
                   SaveHealth* health = nullptr);

    // Reads the file; only the first call does anything.
    void open();
    bool isOpen() const { return open_; }

    const QStringList& names() const { return names_; }
    const QString& scriptsFolder() const { return scriptsFolder_; }

    // Adds the name with whitespace and line breaks at both ends removed, unless that is empty or
    // already pinned (then nothing is written).
    void add(const QString& typed);
    // Removes every entry equal to `name` and writes the list, also when none was removed.
    void remove(const QString& name);
    // Starts the shortcut and returns at once; false when it could not be started.
    bool run(const QString& name);

    static QByteArray encode(const QStringList& names);
    // The names of a JSON array of strings, or nullopt for anything else.
    static std::optional<QStringList> decode(const QByteArray& bytes);

signals:
    void namesChanged();

private:
    void save();

    StoredFile file_;
    QString scriptsFolder_;
    std::shared_ptr<ScriptRunner> runner_;
    QStringList names_;
    bool open_ = false;
};
