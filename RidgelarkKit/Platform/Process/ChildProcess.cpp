/*
 * Turns a finished program's raw output into text and into a short failure message, keeping no
 * state between calls.
 */
#include "Platform/Process/ChildProcess.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>

QString ChildProcess::outputText(const QByteArray& output)
{
    // Stateless makes a character cut off at the end of the bytes an error, instead of holding it
    // back for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(output);
    return decoder.hasError() ? QString() : text;
}

QString ChildProcess::failureDescription(const QString& output)
{
    constexpr int kCharacters = 200;
    QString head = output;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, output);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == kCharacters) {
            head = output.left(finder.position());
            break;
        }
    }
    return QStringLiteral("Command failed: ") + head;
}
