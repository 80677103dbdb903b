/*
 * Keeps a list of the paths whose last write failed and turns it into two notices: the first entry
 * tells the user that saving broke, the removal of the last one that it works again. Both failed()
 * and succeeded() change the list before they call notice_ and emit changed(), so a listener that
 * queries back sees the new state.
 */
#include "Platform/Files/SaveHealth.h"

#include "Platform/Core/Log.h"

#include <QFileInfo>
#include <cstdio>

namespace {
const Logger& filesLog()
{
    static const Logger log(QStringLiteral("Files"));
    return log;
}

void toStandardError(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}
} // namespace

SaveHealth::SaveHealth(Notice notice, QObject* parent)
    : QObject(parent), notice_(notice ? std::move(notice) : Notice(toStandardError))
{
}

QString SaveHealth::failedFolder() const
{
    return failures_.isEmpty() ? QString() : QFileInfo(failures_.first().path).absolutePath();
}

QString SaveHealth::failingLine(const QString& path, const QString& reason)
{
    return QStringLiteral("Ridgelark: changes can't be saved: %1 could not be written (%2)").arg(path, reason);
}

QString SaveHealth::recoveredLine()
{
    return QStringLiteral("Ridgelark: saving works again");
}

void SaveHealth::failed(const QString& path, const QString& reason)
{
    // A path that fails again keeps its place and only gets the new reason, so repeated attempts
    // neither repeat the notice nor change the named folder.
    for (Failure& f : failures_) {
        if (f.path == path) {
            f.reason = reason;
            return;
        }
    }
    const bool first = failures_.isEmpty();
    failures_.append(Failure{path, reason});
    filesLog().error(QStringLiteral("Could not save %1: %2").arg(path, reason));
    if (!first)
        return;
    notice_(failingLine(path, reason));
    emit changed();
}

void SaveHealth::succeeded(const QString& path)
{
    // Taken before the removal, or the comparison below would find no difference. With /a/x and
    // /b/y failing in that order, a write of /a/x moves the named folder from /a to /b.
    const QString namedBefore = failedFolder();
    const qsizetype removed = failures_.removeIf([&path](const Failure& f) { return f.path == path; });
    if (removed == 0)
        return;
    if (!failures_.isEmpty()) {
        // Saving still fails elsewhere: the folder the user is shown is one that fails now.
        if (failedFolder() != namedBefore) {
            filesLog().notice(QStringLiteral("Saved %1 again; %2 still fails").arg(path, failedPath()));
            emit changed();
        }
        return;
    }
    filesLog().notice(QStringLiteral("Saved %1 again; every file is written").arg(path));
    notice_(recoveredLine());
    emit changed();
}
