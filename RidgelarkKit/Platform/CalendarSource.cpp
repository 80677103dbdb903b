/*
 * Finds the calendar module in the executable's folder, resolves its entry function and wraps the
 * source it returns. A request asks source() for the target, which triggers the load() steps at
 * most once per wrapper: file check, library load, symbol lookup, entry call. A failure in the
 * first three steps logs its own message and yields null, and the wrapper then answers requests
 * itself through later().
 */
#include "Platform/CalendarSource.h"

#include "Platform/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMetaObject>
#include <QObject>

namespace {

const Logger& calendarLog()
{
    static const Logger log(QStringLiteral("Calendar"));
    return log;
}

void moduleLog(bool error, const QString& message)
{
    if (error)
        calendarLog().error(message);
    else
        calendarLog().notice(message);
}

// Loads the calendar module on the first request and hands every request to its source; when
// the module cannot be loaded, fetches answer "no service" and completions fail.
class ModuleCalendarSource final : public CalendarSource {
public:
    void fetchEvents(const QDateTime& start, const QDateTime& end, QObject* context, EventsReply reply) override
    {
        if (CalendarSource* s = source())
            return s->fetchEvents(start, end, context, std::move(reply));
        later(context, [reply] { reply(std::nullopt); });
    }
    void fetchOpenTasks(QObject* context, TasksReply reply) override
    {
        if (CalendarSource* s = source())
            return s->fetchOpenTasks(context, std::move(reply));
        later(context, [reply] { reply(std::nullopt); });
    }
    void completeTask(const QString& id, const QDateTime& at, QObject* context, CompletionReply reply) override
    {
        if (CalendarSource* s = source())
            return s->completeTask(id, at, context, std::move(reply));
        later(context, [reply] { reply({CompletionOutcome::failed, QStringLiteral("no calendar module")}); });
    }

private:
    static void later(QObject* context, std::function<void()> run)
    {
        // Queued even when the caller is already on the context's thread, so the reply runs from
        // the event loop after the request has returned. Qt drops the queued call if the context
        // is destroyed first.
        QMetaObject::invokeMethod(context, std::move(run), Qt::QueuedConnection);
    }

    CalendarSource* source()
    {
        if (!tried_) {
            tried_ = true;
            // The wrapper takes ownership of the raw pointer from the module and deletes it
            // through the virtual destructor. A null result leaves the pointer empty, which sends
            // requests to their fallback.
            loaded_.reset(load());
        }
        return loaded_.get();
    }

    // The module beside the program's executable (in the build folder the tests' copy sits
    // beside theirs). It is never unloaded.
    static CalendarSource* load()
    {
        const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kCalendarModuleFile));
        // Checked separately so the log can tell a missing file from one that exists but does not
        // load, for example because a dependency is absent.
        if (!QFileInfo(path).isFile()) {
            calendarLog().error(QStringLiteral("Calendar module not found: %1").arg(path));
            return nullptr;
        }
        // Destroying this local QLibrary does not unload the module, so the source's code stays
        // mapped after load() returns.
        QLibrary library(path);
        if (!library.load()) {
            calendarLog().error(QStringLiteral("Calendar module not loaded: %1").arg(library.errorString()));
            return nullptr;
        }
        const auto entry = reinterpret_cast<CalendarModuleEntry>(library.resolve(kCalendarModuleEntry));
        if (!entry) {
            calendarLog().error(QStringLiteral("Calendar module has no entry point: %1").arg(path));
            return nullptr;
        }
        // The module gets a plain function pointer for logging, so its messages end up in the
        // program's calendar log.
        return entry(&moduleLog);
    }

    bool tried_ = false;
    std::unique_ptr<CalendarSource> loaded_;
};

} // namespace

std::shared_ptr<CalendarSource> CalendarSource::system()
{
    return std::make_shared<ModuleCalendarSource>();
}
