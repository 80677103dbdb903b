/*
 * Stands in for the module's calendar source until a request needs it. The three requests go
 * through source(), which runs load() once and keeps the outcome, good or bad. If there is a
 * source, it takes over the arguments and the callback; if not, the request posts its own negative
 * answer through later(), so callers get their reply asynchronously on this path too. The loader
 * and the module write to the same log.
 */
#include "Platform/Calendar/CalendarSource.h"

#include "Platform/Core/Log.h"
#include "Platform/Process/ModuleLoader.h"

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
        // The callback is still intact here, because it is moved from only in the branch that
        // found a source.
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
        QMetaObject::invokeMethod(context, std::move(run), Qt::QueuedConnection);
    }

    CalendarSource* source()
    {
        if (!tried_) {
            // Set before loading, so a failed attempt also counts: later requests get the null
            // pointer at once instead of searching for the module and logging the error again.
            tried_ = true;
            loaded_.reset(load());
        }
        return loaded_.get();
    }

    static CalendarSource* load()
    {
        const auto entry = reinterpret_cast<CalendarModuleEntry>(
            ModuleLoader::entry(kCalendarModuleFile, kCalendarModuleEntry, "Calendar module", calendarLog()));
        return entry ? entry(&moduleLog) : nullptr;
    }

    bool tried_ = false;
    std::unique_ptr<CalendarSource> loaded_;
};

} // namespace

std::shared_ptr<CalendarSource> CalendarSource::system()
{
    // Loads nothing yet. Each call makes a separate wrapper with its own flag and its own source
    // from the module.
    return std::make_shared<ModuleCalendarSource>();
}
