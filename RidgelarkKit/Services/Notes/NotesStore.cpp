/*
 * Holds one note's text and writes it to its file shortly after the last change. setText() marks
 * the text as changed and restarts a one-shot timer; flush() does the writing when the timer
 * fires, when the application quits and on destruction.
 */
#include "Services/Notes/NotesStore.h"

#include "Platform/Core/Log.h"

#include <QCoreApplication>
#include <QStringDecoder>

namespace {
const Logger& notesLog()
{
    static const Logger log(QStringLiteral("Notes"));
    return log;
}
} // namespace

NotesStore::NotesStore(const QString& filePath, QObject* parent, StoredFile::Access access, SaveHealth* health)
    : QObject(parent), file_(filePath, access, health)
{
    saveTimer_.setSingleShot(true);
    saveTimer_.setInterval(kSaveDelayMs);
    connect(&saveTimer_, &QTimer::timeout, this, &NotesStore::flush);
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &NotesStore::flush);
}

NotesStore::~NotesStore()
{
    flush();
}

std::optional<QString> NotesStore::decode(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end an error. ConvertInitialBom keeps a leading
    // byte order mark in the text; if it were dropped, the comparison below would reject the file.
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // The decoder takes some malformed sequences without complaint; the text must give back the
    // very bytes it came from.
    if (text.toUtf8() != bytes)
        return std::nullopt;
    return text;
}

void NotesStore::open()
{
    if (std::exchange(open_, true))
        return;
    const auto text = file_.readDecoded(decode, notesLog(), QStringLiteral("%1 is not UTF-8 text; the note starts empty"));
    if (text && text_ != *text) {
        text_ = *text;
        emit textChanged();
    }
}

void NotesStore::setText(const QString& text)
{
    // The file is read first; a later open() would otherwise replace the new text with the stored
    // one.
    open();
    if (text == text_)
        return;
    text_ = text;
    emit textChanged();
    dirty_ = true;
    // Starting a running timer begins its delay anew, so a burst of changes ends in one write.
    saveTimer_.start();
}

void NotesStore::flush()
{
    saveTimer_.stop();
    if (!dirty_)
        return;
    QString error;
    // A failed write keeps the change pending: the next change or flush tries again.
    if (file_.write(text_.toUtf8(), notesLog(), &error))
        dirty_ = false;
    else
        notesLog().error(error);
}
