#pragma once
// What a program run to its end (Launcher::run) left: how it ended and what it printed. The
// program is started directly with its argument list: no shell reads the arguments, so a path
// with spaces or quotes reaches the program as one argument, unchanged. The child gets the
// session's environment and this process's working directory and standard input; its standard
// output and standard error share one pipe, so the output reads as the program wrote it.
#include <QByteArray>
#include <QString>

struct ChildProcessResult {
    bool started = false;  // false: the program could not be started (missing, not executable)
    bool crashed = false;  // ended by a signal
    int exitStatus = -1;   // the exit status when it ended normally
    QByteArray output;     // standard output and standard error, mixed
    QString startError;    // why it could not be started
    bool stopped = false;  // ended because the caller asked to stop (then also crashed)

    bool succeeded() const { return started && !crashed && exitStatus == 0; }
};

namespace ChildProcess {
// The output as text: UTF-8, or an empty text when the bytes are not valid UTF-8.
QString outputText(const QByteArray& output);
// "Command failed: " and the first 200 user-perceived characters of `output` (a character made of
// several code points is never cut).
QString failureDescription(const QString& output);
}
