#include "Platform/Process/ChildProcess.h"

#include <QProcess>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

ChildProcessResult ChildProcess::run(const QString& program, const QStringList& arguments,
                                     const std::function<bool()>& stop)
{
    ChildProcessResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start();
    if (!process.waitForStarted(-1)) {
        result.startError = process.errorString();
        return result;
    }
    result.started = true;
    // QProcess keeps reading the pipe while it waits, so a large output never blocks the child.
    if (!stop) {
        process.waitForFinished(-1);
    } else {
        while (!process.waitForFinished(50) && process.state() != QProcess::NotRunning) {
            if (stop()) {
                result.stopped = true;
                process.kill();
                process.waitForFinished(-1);
                break;
            }
        }
    }
    result.output = process.readAll();
    result.crashed = process.exitStatus() == QProcess::CrashExit;
    result.exitStatus = result.crashed ? -1 : process.exitCode();
    return result;
}

QString ChildProcess::outputText(const QByteArray& output)
{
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
