/*
 * Holds a list of names, loaded on demand from a JSON file, and passes a name to a script runner
 * to start it. Constructing reads nothing; open() does the single read, and add() and remove()
 * call it first so that a save never replaces names that were not loaded yet. Listeners hear of a
 * change before the file is written. run() does not consult the list, so it needs no open() and
 * accepts a name that is not pinned.
 */
#include "Services/Desktop/ShortcutsStore.h"

#include "Platform/Files/JsonWriter.h"
#include "Platform/Core/Log.h"
#include "Platform/Process/ScriptRunner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace {
const Logger& shortcutsLog()
{
    static const Logger log(QStringLiteral("Shortcuts"));
    return log;
}
} // namespace

ShortcutsStore::ShortcutsStore(const QString& filePath, const QString& scriptsFolder,
                               std::shared_ptr<ScriptRunner> runner, QObject* parent, StoredFile::Access access,
                               SaveHealth* health)
    : QObject(parent), file_(filePath, access, health), scriptsFolder_(scriptsFolder), runner_(std::move(runner))
{
}

QByteArray ShortcutsStore::encode(const QStringList& names)
{
    JsonWriter writer;
    writer.beginArray();
    for (const QString& name : names)
        writer.string(name);
    writer.endArray();
    return writer.bytes();
}

std::optional<QStringList> ShortcutsStore::decode(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QStringList names;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return std::nullopt;
        names.append(value.toString());
    }
    return names;
}

void ShortcutsStore::open()
{
    // The flag is set before the read, so a slot on namesChanged() that calls add() or remove()
    // does not read the file again.
    if (std::exchange(open_, true))
        return;
    const auto names = file_.readDecoded(decode, shortcutsLog(),
                                         QStringLiteral("%1 is not a list of names; starting with none"));
    // An empty array equals the initial list and emits nothing.
    if (names && names_ != *names) {
        names_ = *names;
        emit namesChanged();
    }
}

void ShortcutsStore::add(const QString& typed)
{
    open();
    // The trimmed form is what gets compared and stored: " Notes\n" becomes "Notes", while "notes"
    // counts as a different name because the comparison is case-sensitive.
    const QString name = typed.trimmed();
    if (name.isEmpty() || names_.contains(name))
        return;
    names_.append(name);
    emit namesChanged();
    save();
}

void ShortcutsStore::remove(const QString& name)
{
    open();
    if (names_.removeAll(name) > 0)
        emit namesChanged();
    save();
}

bool ShortcutsStore::run(const QString& name)
{
    return runner_ && runner_->run(scriptsFolder_, name);
}

void ShortcutsStore::save()
{
    QString error;
    if (!file_.write(encode(names_), shortcutsLog(), &error))
        shortcutsLog().error(error);
}
