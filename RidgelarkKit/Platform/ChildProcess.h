#pragma once
// Runs another program to its end and hands back what it printed. The program is started
// directly with its argument list: no shell reads the arguments, so a path with spaces or quotes
// reaches the program as one argument, unchanged. The child inherits the environment, the
// working directory and standard input; its standard output and standard error share one pipe,
// so the output reads as the program wrote it.
#include <QByteArray>
#include <QString>
#include <QStringList>

struct ChildProcessResult {
    bool started = false;  // false: the program could not be started (missing, not executable)
    bool crashed = false;  // ended by a signal
    int exitStatus = -1;   // the exit status when it ended normally
    QByteArray output;     // standard output and standard error, mixed
    QString startError;    // why it could not be started

    bool succeeded() const { return started && !crashed && exitStatus == 0; }
};

namespace ChildProcess {
// Starts `program` (an absolute path) with `arguments`, waits until it has ended and returns.
ChildProcessResult run(const QString& program, const QStringList& arguments);

// The output as text: UTF-8, or an empty text when the bytes are not valid UTF-8.
QString outputText(const QByteArray& output);
// "Command failed: " and the first 200 user-perceived characters of `output` (a character made of
// several code points is never cut).
QString failureDescription(const QString& output);
}
