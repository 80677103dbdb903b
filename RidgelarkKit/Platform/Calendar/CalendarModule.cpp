// The calendar data server's store through libecal, built as a module of its own that the
// program loads on the first request (see CalendarSource.cpp). Every call to the service is asynchronous:
// its completion runs on the main thread inside Qt's event loop (which runs GLib's main context),
// so the panel never waits on a bus round trip. The registry and the clients are opened on the
// first request and kept; a client whose calls fail is dropped and opened again next time.
//
// libecal first: Qt's `signals` keyword breaks gio's headers.
#include <libecal/libecal.h>

#include "Platform/Calendar/CalendarSource.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// Null until ridgelark_calendar_source() sets it; until then both log functions drop their
// messages. The first argument passed to it is true for errors and false for notices.
CalendarModuleLog hostLog = nullptr;

void logError(const QString& message)
{
    if (hostLog)
        hostLog(true, message);
}

void logNotice(const QString& message)
{
    if (hostLog)
        hostLog(false, message);
}

// Copies the message, so the GError may be cleared afterwards. A null error gives a fixed text.
QString errorText(const GError* error)
{
    return error ? QString::fromUtf8(error->message) : QStringLiteral("unknown error");
}

// A GAsyncReadyCallback that runs a std::function once.
struct AsyncStep {
    std::function<void(GObject*, GAsyncResult*)> done;
};

// The one C callback handed to every asynchronous call here; `data` must come from step(). The
// unique_ptr takes the step back, so the closure and all it captured are freed once it has run.
void runStep(GObject* object, GAsyncResult* result, gpointer data)
{
    std::unique_ptr<AsyncStep> step(static_cast<AsyncStep*>(data));
    step->done(object, result);
}

// Allocates the step that runStep() deletes. Each result must go to exactly one asynchronous call:
// a step that is never called back leaks, and one used twice would be freed twice.
gpointer step(std::function<void(GObject*, GAsyncResult*)> done)
{
    return new AsyncStep{std::move(done)};
}

// Hands `reply` to the main loop, for `context` only while it lives; never inside the caller.
template <typename Reply, typename Value>
void deliver(QObject* context, Reply reply, Value value)
{
    // Queued even on the same thread, because a query can finish before the fetch call has
    // returned, for example with the registry open and no sources. Qt drops the queued call if
    // `context` is destroyed before it runs.
    QMetaObject::invokeMethod(
        context, [reply = std::move(reply), value = std::move(value)]() mutable { reply(std::move(value)); },
        Qt::QueuedConnection);
}

QDateTime fromTimeT(time_t t)
{
    return QDateTime::fromSecsSinceEpoch(qint64(t));
}

QDate dateOf(const ICalTime* time)
{
    return QDate(i_cal_time_get_year(time), i_cal_time_get_month(time), i_cal_time_get_day(time));
}

// The user's zone as the calendar library knows it: from the zone the program runs in (TZ
// included), UTC when the library has no such zone.
ICalTimezone* userZone()
{
    const QByteArray id = QTimeZone::systemTimeZoneId();
    if (ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(id.constData()))
        return zone;
    return i_cal_timezone_get_utc_timezone();
}

// A zone named in the data: the library's own zones, then those the client has fetched. Never
// asks the service (see prefetchZones).
ICalTimezone* lookupZone(const gchar* tzid, gpointer data, GCancellable*, GError**)
{
    // Without a name there is nothing to look up; null leaves the choice of zone to the caller.
    if (!tzid || !*tzid)
        return nullptr;
    if (ICalTimezone* zone = i_cal_timezone_get_builtin_timezone(tzid))
        return zone;
    if (ICalTimezone* zone = i_cal_timezone_get_builtin_timezone_from_tzid(tzid))
        return zone;
    if (g_str_equal(tzid, "UTC"))
        return i_cal_timezone_get_utc_timezone();
    // `data` is the ECalClient, which serves as its own zone cache. This only reads what is
    // already cached, so a zone that prefetchZones() could not get gives null.
    return e_timezone_cache_get_timezone(E_TIMEZONE_CACHE(data), tzid);
}

// The moment a date-time of a component names; for a floating time, the user's wall time.
std::optional<QDateTime> instant(ECalComponentDateTime* value, ECalClient* client)
{
    if (!value)
        return std::nullopt;
    // The time belongs to `value`, which stays the caller's to free.
    ICalTime* time = e_cal_component_datetime_get_value(value);
    if (!time || i_cal_time_is_null_time(time))
        return std::nullopt;
    // A date without a time becomes local midnight. takeInstance() does the same for all-day
    // occurrences, so the two can be compared to the second.
    if (i_cal_time_is_date(time))
        return dateOf(time).startOfDay();
    ICalTimezone* zone = nullptr;
    if (i_cal_time_is_utc(time))
        zone = i_cal_timezone_get_utc_timezone();
    else if (const gchar* tzid = e_cal_component_datetime_get_tzid(value))
        zone = lookupZone(tzid, client, nullptr, nullptr);
    // Reached by floating times and also by times whose named zone nobody knows; both are read as
    // the user's wall time.
    if (!zone)
        zone = userZone();
    return fromTimeT(i_cal_time_as_timet_with_zone(time, zone));
}

// What takeInstance() needs for one component, passed through the library as a plain pointer. It
// lives on the stack of occurrences(), which works because the expansion is synchronous.
struct Expansion {
    // The range really asked for, not the widened one the expansion runs over.
    QDateTime start, end;
    ICalTimezone* local = nullptr;
    QString id, title;
    std::set<qint64> detached; // occurrences replaced by a detached instance (seconds since 1970)
    // True for a series or single event, false for a detached instance, which would otherwise be
    // dropped by its own entry in `detached`.
    bool skipDetached = false;
    QList<CalendarOccurrence>* out = nullptr;
};

// Called by the library for each instance in the widened window. Works out start and end as
// moments, drops instances that are replaced or outside the real range, and appends the rest to
// `out`. TRUE asks for the next instance; FALSE would end the expansion early.
gboolean takeInstance(ICalComponent*, ICalTime* instanceStart, ICalTime* instanceEnd, gpointer data, GCancellable*,
                      GError**)
{
    auto* e = static_cast<Expansion*>(data);
    CalendarOccurrence o;
    o.id = e->id;
    o.title = e->title;
    QDateTime start, end;
    if (i_cal_time_is_date(instanceStart)) {
        o.isAllDay = true;
        const QDate first = dateOf(instanceStart);
        // The end date is exclusive. An event on 3 May with no end, or with 3 May as its end,
        // becomes 3 May to 4 May, so an all-day event covers at least one day.
        QDate last = instanceEnd && i_cal_time_is_date(instanceEnd) ? dateOf(instanceEnd) : first;
        if (!last.isValid() || last <= first)
            last = first.addDays(1);
        start = first.startOfDay();
        end = last.startOfDay();
    } else {
        // The zone attached to the time wins, then UTC if the time is marked so, then the user's
        // zone for floating times. The end is resolved separately because it may name another zone
        // than the start.
        ICalTimezone* zone = i_cal_time_get_timezone(instanceStart);
        if (!zone)
            zone = i_cal_time_is_utc(instanceStart) ? i_cal_timezone_get_utc_timezone() : e->local;
        start = fromTimeT(i_cal_time_as_timet_with_zone(instanceStart, zone));
        end = start;
        if (instanceEnd && !i_cal_time_is_null_time(instanceEnd)) {
            ICalTimezone* endZone = i_cal_time_get_timezone(instanceEnd);
            if (!endZone)
                endZone = i_cal_time_is_utc(instanceEnd) ? i_cal_timezone_get_utc_timezone() : e->local;
            // An end before the start is raised to the start, which makes the event a moment
            // without length for the overlap test below.
            end = std::max(start, fromTimeT(i_cal_time_as_timet_with_zone(instanceEnd, endZone)));
        }
    }
    // A weekly event at 09:00 whose 8 May occurrence was moved to 11:00 has 8 May 09:00 in
    // `detached`. The series skips that one here, and the detached component adds the 11:00 one
    // itself.
    if (e->skipDetached && e->detached.count(start.toSecsSinceEpoch()))
        return TRUE;
    // The range is half open. With a range from 11:00 to 12:00, an event from 10:00 to 11:00 is
    // out and one from 10:00 to 11:01 is in. A moment without length needs its own test: at 11:00
    // it is in, at 12:00 it is out.
    const bool overlaps = end > start ? (start < e->end && end > e->start) : (start >= e->start && start < e->end);
    if (overlaps) {
        o.start = start;
        e->out->append(o);
    }
    return TRUE;
}

// Returns a new object that the caller must unref.
ICalTime* utcTime(const QDateTime& at)
{
    return i_cal_time_new_from_timet_with_zone(time_t(at.toSecsSinceEpoch()), FALSE, i_cal_timezone_get_utc_timezone());
}

// The occurrences of `components` (one calendar's answer) in [start, end), recurrences expanded.
QList<CalendarOccurrence> occurrences(GSList* components, ECalClient* client, const QDateTime& start,
                                      const QDateTime& end)
{
    QList<CalendarOccurrence> out;
    ICalTimezone* local = userZone();
    // Occurrences that a detached instance stands in for, by event.
    QHash<QString, std::set<qint64>> replaced;
    // A pass of its own before any expansion, since a series may come earlier in the list than the
    // detached instances that replace its occurrences.
    for (GSList* l = components; l; l = l->next) {
        auto* comp = E_CAL_COMPONENT(l->data);
        if (!e_cal_component_is_instance(comp))
            continue;
        ECalComponentRange* range = e_cal_component_get_recurid(comp);
        if (!range)
            continue;
        // The recurrence id names the original start of the replaced occurrence, not the new one,
        // so it matches what the series itself generates.
        if (const auto at = instant(e_cal_component_range_get_datetime(range), client))
            replaced[QString::fromUtf8(e_cal_component_get_uid(comp))].insert(at->toSecsSinceEpoch());
        e_cal_component_range_free(range);
    }
    // Floating times are filtered in UTC by the service, so the query was widened; the window
    // here is widened the same way and every occurrence is checked against the real range.
    ICalTime* from = utcTime(start.addSecs(-14 * 3600));
    ICalTime* to = utcTime(end.addSecs(14 * 3600));
    for (GSList* l = components; l; l = l->next) {
        auto* comp = E_CAL_COMPONENT(l->data);
        ICalComponent* ical = e_cal_component_get_icalcomponent(comp);
        if (!ical)
            continue;
        Expansion e;
        e.start = start;
        e.end = end;
        e.local = local;
        e.id = QString::fromUtf8(e_cal_component_get_uid(comp));
        e.title = QString::fromUtf8(i_cal_component_get_summary(ical));
        e.out = &out;
        // Only a component that is not itself a detached instance leaves out replaced occurrences.
        e.skipDetached = !e_cal_component_is_instance(comp);
        if (e.skipDetached)
            e.detached = replaced.value(e.id);
        GError* error = nullptr;
        // Expands with lookupZone() over the client's cache, so the zones must have been fetched
        // by prefetchZones() before. When it fails, occurrences already appended stay and the loop
        // goes on with the next component.
        if (!e_cal_recur_generate_instances_sync(ical, from, to, takeInstance, &e, lookupZone, client, local, nullptr,
                                                 &error)) {
            logError(QStringLiteral("Event %1 not expanded: %2").arg(e.id, errorText(error)));
            g_clear_error(&error);
        }
    }
    g_object_unref(from);
    g_object_unref(to);
    return out;
}

// The zones named by the components that neither the library nor the client knows yet.
std::vector<std::string> unknownZones(GSList* components, ECalClient* client)
{
    // A set, so a zone used by many components is fetched once.
    std::set<std::string> names;
    const auto note = [&](ECalComponentDateTime* value) {
        if (!value)
            return;
        const gchar* tzid = e_cal_component_datetime_get_tzid(value);
        // The name belongs to `value`, so it is copied into the set before `value` is freed.
        if (tzid && !lookupZone(tzid, client, nullptr, nullptr))
            names.insert(tzid);
        e_cal_component_datetime_free(value);
    };
    for (GSList* l = components; l; l = l->next) {
        auto* comp = E_CAL_COMPONENT(l->data);
        note(e_cal_component_get_dtstart(comp));
        note(e_cal_component_get_dtend(comp));
        note(e_cal_component_get_due(comp));
    }
    return {names.begin(), names.end()};
}

// Gives a due date in one of three forms: a date alone, a date with a wall time and no zone, or a
// moment in UTC. Nothing is returned when the to-do has no due time or a null one.
std::optional<CalendarDue> dueOf(ECalComponent* comp, ECalClient* client)
{
    ECalComponentDateTime* value = e_cal_component_get_due(comp);
    if (!value)
        return std::nullopt;
    std::optional<CalendarDue> due;
    ICalTime* time = e_cal_component_datetime_get_value(value);
    if (time && !i_cal_time_is_null_time(time)) {
        CalendarDue d;
        if (i_cal_time_is_date(time)) {
            d.date = dateOf(time);
        } else if (!i_cal_time_is_utc(time) && !e_cal_component_datetime_get_tzid(value)) {
            d.date = dateOf(time);
            d.time = QTime(i_cal_time_get_hour(time), i_cal_time_get_minute(time), i_cal_time_get_second(time));
        } else if (const auto at = instant(value, client)) {
            const QDateTime utc = at->toUTC();
            d.date = utc.date();
            d.time = utc.time();
            d.zone = QTimeZone::utc();
        }
        due = d;
    }
    e_cal_component_datetime_free(value);
    return due;
}

// Open unless the status is completed or cancelled or a completion time is set. The time is
// checked as well because a to-do may carry it without the matching status.
bool isOpen(ECalComponent* comp)
{
    const ICalPropertyStatus status = e_cal_component_get_status(comp);
    if (status == I_CAL_STATUS_COMPLETED || status == I_CAL_STATUS_CANCELLED)
        return false;
    ICalTime* completed = e_cal_component_get_completed(comp);
    const bool done = completed && !i_cal_time_is_null_time(completed);
    if (completed)
        g_object_unref(completed);
    return !done;
}

QList<CalendarTask> openTasks(GSList* components, ECalClient* client)
{
    QList<CalendarTask> out;
    for (GSList* l = components; l; l = l->next) {
        auto* comp = E_CAL_COMPONENT(l->data);
        // A detached instance has the same uid as its series, so keeping it would give two tasks
        // with one id.
        if (e_cal_component_is_instance(comp) || !isOpen(comp))
            continue;
        CalendarTask task;
        task.id = QString::fromUtf8(e_cal_component_get_uid(comp));
        if (ICalComponent* ical = e_cal_component_get_icalcomponent(comp))
            task.title = QString::fromUtf8(i_cal_component_get_summary(ical));
        task.due = dueOf(comp, client);
        out.append(task);
    }
    return out;
}

QByteArray queryTime(const QDateTime& at)
{
    // The Z in the format is only a letter, so the time must be converted to UTC first: 12:00 at
    // +02:00 on 1 May 2024 gives 20240501T100000Z.
    return at.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// The shared state of the source; every pending step keeps it alive until it has run.
struct Service : std::enable_shared_from_this<Service> {
    // Shared by all calls to the service, so cancelling it ends them together. A cancelled object
    // stays cancelled, which is why this is done only in the destructor.
    GCancellable* cancellable = g_cancellable_new();
    // Null until the first successful open, then kept with one reference until the destructor.
    ESourceRegistry* registry = nullptr;
    bool openingRegistry = false;
    std::vector<std::function<void(ESourceRegistry*)>> registryWaiters;
    // Open clients by key(), each holding one reference that forget() or the destructor gives
    // back.
    std::map<std::string, ECalClient*> clients;
    // An entry exists only while a connection for that key is being made; withClient() relies on
    // this to start one connection at a time.
    std::map<std::string, std::vector<std::function<void(ECalClient*)>>> clientWaiters;
    QHash<QString, std::string> taskList; // to-do id -> the client key of the list it was read from

    ~Service()
    {
        g_cancellable_cancel(cancellable);
        for (auto& [key, client] : clients)
            g_object_unref(client);
        if (registry)
            g_object_unref(registry);
        g_object_unref(cancellable);
    }

    // Calls `then` at once when the registry is open, otherwise later from the main loop, with
    // null if opening failed. Callers must cope with both. Requests that arrive while it is
    // opening share the one attempt.
    void withRegistry(std::function<void(ESourceRegistry*)> then)
    {
        if (registry) {
            then(registry);
            return;
        }
        registryWaiters.push_back(std::move(then));
        if (openingRegistry)
            return;
        openingRegistry = true;
        e_source_registry_new(cancellable, runStep, step([self = shared_from_this()](GObject*, GAsyncResult* result) {
            GError* error = nullptr;
            self->registry = e_source_registry_new_finish(result, &error);
            // Cleared on failure too, so the next request tries to open the registry again.
            self->openingRegistry = false;
            if (!self->registry) {
                logNotice(QStringLiteral("No calendar service: %1").arg(errorText(error)));
                g_clear_error(&error);
            }
            // The list is moved out before it is walked, because a waiter may call withRegistry()
            // again and add to it.
            auto waiters = std::move(self->registryWaiters);
            self->registryWaiters.clear();
            for (auto& w : waiters)
                w(self->registry);
        }));
    }

    // The enabled sources of an extension (calendars or task lists), without the address book's
    // birthdays calendar (reading it starts the address-book service).
    std::vector<ESource*> sources(const char* extension)
    {
        // Each source returned carries a reference that the caller must give back. The registry
        // must be open.
        std::vector<ESource*> out;
        GList* list = e_source_registry_list_enabled(registry, extension);
        for (GList* l = list; l; l = l->next) {
            auto* source = E_SOURCE(l->data);
            auto* backend = static_cast<ESourceBackend*>(e_source_get_extension(source, extension));
            const gchar* name = backend ? e_source_backend_get_backend_name(backend) : nullptr;
            if (name && g_str_equal(name, "contacts"))
                continue;
            // A reference of our own, since the list's references are released just below.
            out.push_back(E_SOURCE(g_object_ref(source)));
        }
        g_list_free_full(list, g_object_unref);
        return out;
    }

    // Names a client by source and type, because events and to-dos need separate clients: a source
    // with uid abc gives abc#events and abc#tasks.
    static std::string key(ESource* source, ECalClientSourceType type)
    {
        return std::string(e_source_get_uid(source)) + (type == E_CAL_CLIENT_SOURCE_TYPE_TASKS ? "#tasks" : "#events");
    }

    // Hands over the kept client at once, or connects first and answers from the main loop, with
    // null if that failed. The client stays owned by `clients`, so a callback that needs it across
    // another asynchronous call must take its own reference.
    void withClient(ESource* source, ECalClientSourceType type, std::function<void(ECalClient*)> then)
    {
        const std::string k = key(source, type);
        if (auto it = clients.find(k); it != clients.end()) {
            then(it->second);
            return;
        }
        auto& waiters = clientWaiters[k];
        waiters.push_back(std::move(then));
        // More than one waiter means that the first has already started the connection, and this
        // one is served by the same answer.
        if (waiters.size() > 1)
            return;
        // Local calendars never report "connected": waiting for it would only add time.
        e_cal_client_connect(source, type, guint32(-1), cancellable, runStep,
                             step([self = shared_from_this(), k](GObject*, GAsyncResult* result) {
                                 GError* error = nullptr;
                                 EClient* client = e_cal_client_connect_finish(result, &error);
                                 if (client)
                                     self->clients[k] = E_CAL_CLIENT(client);
                                 else {
                                     logNotice(QStringLiteral("Calendar %1 not opened: %2")
                                                              .arg(QString::fromStdString(k), errorText(error)));
                                     g_clear_error(&error);
                                 }
                                 // Taken out and erased before the waiters run. After a failure a
                                 // waiter that asks again finds no entry and starts a new
                                 // connection.
                                 auto waiters = std::move(self->clientWaiters[k]);
                                 self->clientWaiters.erase(k);
                                 for (auto& w : waiters)
                                     w(client ? E_CAL_CLIENT(client) : nullptr);
                             }));
    }

    // Drops the kept client, so that the next withClient() connects anew. Calls in progress must
    // hold their own reference.
    void forget(const std::string& k)
    {
        if (auto it = clients.find(k); it != clients.end()) {
            g_object_unref(it->second);
            clients.erase(it);
        }
    }

    // Asks each enabled source of `type` for the components `sexp` selects; `each` turns one
    // answer into results (called with the components, which it does not keep), `done` gets the
    // results source by source, or nullopt without a registry.
    template <typename T>
    void query(ECalClientSourceType type, QByteArray sexp,
               std::function<void(GSList*, ECalClient*, const std::string&, std::function<void(QList<T>)>)> each,
               std::function<void(std::optional<QList<T>>)> done)
    {
        // The path of a fetch: registry, then the sources, then for each source its client, its
        // components and their unknown zones, and at last `each`. The sources are asked side by
        // side, and Join collects their answers.
        withRegistry([self = shared_from_this(), type, sexp, each, done](ESourceRegistry* registry) {
            if (!registry) {
                done(std::nullopt);
                return;
            }
            const char* extension =
                type == E_CAL_CLIENT_SOURCE_TYPE_TASKS ? E_SOURCE_EXTENSION_TASK_LIST : E_SOURCE_EXTENSION_CALENDAR;
            const std::vector<ESource*> sources = self->sources(extension);
            struct Join {
                std::vector<QList<T>> parts;
                // Counts sources still to answer. Every path of a source must call finish()
                // exactly once: too few and `done` never runs, one more and it wraps below zero.
                size_t remaining = 0;
                std::function<void(std::optional<QList<T>>)> done;
            };
            auto join = std::make_shared<Join>();
            join->parts.resize(sources.size());
            // Set to the full count before the first source is asked, so an early answer cannot
            // complete the join too soon.
            join->remaining = sources.size();
            join->done = done;
            const auto finish = [join](size_t i, QList<T> part) {
                // Stored by position, so the result keeps the order of the sources. If the second
                // of two answers first, its part waits in place 1 until the first has filled place
                // 0.
                join->parts[i] = std::move(part);
                if (--join->remaining > 0)
                    return;
                QList<T> all;
                for (auto& p : join->parts)
                    all.append(std::move(p));
                join->done(std::move(all));
            };
            // With no sources finish() would never be called, so the empty result is given here.
            // It differs from nullopt, which means there is no registry.
            if (sources.empty())
                done(QList<T>());
            for (size_t i = 0; i < sources.size(); ++i) {
                ESource* source = sources[i];
                const std::string k = key(source, type);
                self->withClient(source, type, [self, k, sexp, each, finish, i](ECalClient* client) {
                    if (!client) {
                        // A source that cannot be opened adds an empty part, so the others still
                        // reach the caller.
                        finish(i, {});
                        return;
                    }
                    e_cal_client_get_object_list_as_comps(
                        client, sexp.constData(), self->cancellable, runStep,
                        step([self, k, each, finish, i](GObject* object, GAsyncResult* result) {
                            GSList* comps = nullptr;
                            GError* error = nullptr;
                            auto* client = E_CAL_CLIENT(object);
                            if (!e_cal_client_get_object_list_as_comps_finish(client, result, &comps, &error)) {
                                logError(QStringLiteral("Calendar %1 not read: %2")
                                                        .arg(QString::fromStdString(k), errorText(error)));
                                // A cancelled call says nothing about the client, so it is kept;
                                // after other errors it is dropped and connected again by the next
                                // request.
                                if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
                                    self->forget(k);
                                g_clear_error(&error);
                                finish(i, {});
                                return;
                            }
                            // Another request may call forget() on this client while the zones are
                            // being fetched. This reference keeps it alive until the components
                            // are dealt with.
                            g_object_ref(client);
                            // The components are owned by this callback and freed after `each`
                            // returns, so `each` must have copied what it needs by then.
                            self->prefetchZones(client, unknownZones(comps, client), [=] {
                                each(comps, client, k, [finish, i](QList<T> part) { finish(i, std::move(part)); });
                                g_slist_free_full(comps, g_object_unref);
                                g_object_unref(client);
                            });
                        }));
                });
                // Gives back the reference from sources(); the callbacks above hold only the key,
                // not the source.
                g_object_unref(source);
            }
        });
    }

    // Fetches zones one after the other into the client's cache, so that expanding the
    // components never waits on the service; a zone that cannot be had is left out.
    void prefetchZones(ECalClient* client, std::vector<std::string> names, std::function<void()> then)
    {
        // The end of the chain. With no names at all `then` runs at once, inside the caller.
        if (names.empty()) {
            then();
            return;
        }
        const std::string name = names.back();
        names.pop_back();
        // The caller must hold a reference on `client` until `then` has run, because the step
        // captures only the pointer.
        e_cal_client_get_timezone(client, name.c_str(), cancellable, runStep,
                                  step([self = shared_from_this(), client, names, then](GObject*, GAsyncResult* result) {
                                      ICalTimezone* zone = nullptr;
                                      GError* error = nullptr;
                                      if (!e_cal_client_get_timezone_finish(client, result, &zone, &error))
                                          g_clear_error(&error);
                                      // Goes on after a failure as well. The missing zone then
                                      // gives null in lookupZone(), and instant() falls back to
                                      // the user's zone.
                                      self->prefetchZones(client, names, then);
                                  }));
    }

    // Looks `id` up in the task lists (the one it was read from first) and saves it completed.
    void complete(const QString& id, const QDateTime& at, std::function<void(CompletionResult)> done)
    {
        withRegistry([self = shared_from_this(), id, at, done](ESourceRegistry* registry) {
            if (!registry) {
                done({CompletionOutcome::failed, QStringLiteral("no calendar service")});
                return;
            }
            std::vector<ESource*> sources = self->sources(E_SOURCE_EXTENSION_TASK_LIST);
            const std::string home = self->taskList.value(id);
            // Only the order changes: the list the task was read from comes first, the others keep
            // their order and are still tried, for instance when the task has moved. For an id
            // never read, no key matches and the order stays as it was.
            std::stable_partition(sources.begin(), sources.end(), [&home](ESource* s) {
                return key(s, E_CAL_CLIENT_SOURCE_TYPE_TASKS) == home;
            });
            self->completeIn(std::move(sources), 0, id, at, QString(), done);
        });
    }

    // Tries the list at `i` and calls itself with i + 1 until one has the task. The vector is
    // copied from step to step but stands for a single set of references, released once: here when
    // the lists run out, or after save() has answered.
    void completeIn(std::vector<ESource*> sources, size_t i, QString id, QDateTime at, QString lastError,
                    std::function<void(CompletionResult)> done)
    {
        if (i >= sources.size()) {
            for (ESource* s : sources)
                g_object_unref(s);
            // Vanished is reported only if every list could be asked and none had the task. If one
            // list could not be opened and the rest do not know the id, the answer is failed,
            // since the task may be in the one not reached.
            if (lastError.isEmpty())
                done({CompletionOutcome::vanished, QString()});
            else
                done({CompletionOutcome::failed, lastError});
            return;
        }
        ESource* source = sources[i];
        const std::string k = key(source, E_CAL_CLIENT_SOURCE_TYPE_TASKS);
        withClient(source, E_CAL_CLIENT_SOURCE_TYPE_TASKS, [self = shared_from_this(), sources, i, id, at, lastError,
                                                            done, k](ECalClient* client) {
            if (!client) {
                self->completeIn(sources, i + 1, id, at, QStringLiteral("task list not opened"), done);
                return;
            }
            const QByteArray uid = id.toUtf8();
            // The null recurrence id asks for the to-do itself, not one instance of it.
            e_cal_client_get_object(
                client, uid.constData(), nullptr, self->cancellable, runStep,
                step([self, sources, i, id, at, lastError, done, k](GObject* object, GAsyncResult* result) {
                    auto* client = E_CAL_CLIENT(object);
                    ICalComponent* ical = nullptr;
                    GError* error = nullptr;
                    if (!e_cal_client_get_object_finish(client, result, &ical, &error)) {
                        const bool missing = g_error_matches(error, E_CAL_CLIENT_ERROR, E_CAL_CLIENT_ERROR_OBJECT_NOT_FOUND);
                        // Not finding the task is no error of its own, so it keeps the error of an
                        // earlier list; another failure replaces it.
                        const QString text = missing ? lastError : errorText(error);
                        g_clear_error(&error);
                        self->completeIn(sources, i + 1, id, at, text, done);
                        return;
                    }
                    // The first list that has the task settles the outcome. If saving fails, the
                    // remaining lists are not tried.
                    self->save(client, ical, at, [sources, done](CompletionResult r) {
                        for (ESource* s : sources)
                            g_object_unref(s);
                        done(std::move(r));
                    });
                }));
        });
    }

    // Marks the to-do completed and writes it back, answering once the service has. On success
    // `done` gets saved, otherwise failed with the service's message.
    void save(ECalClient* client, ICalComponent* ical, const QDateTime& at, std::function<void(CompletionResult)> done)
    {
        // The new component takes over `ical`, so `ical` is not freed separately afterwards.
        ECalComponent* comp = e_cal_component_new_from_icalcomponent(ical);
        if (!comp) {
            done({CompletionOutcome::failed, QStringLiteral("the stored to-do cannot be read")});
            return;
        }
        // Status, completion time and percentage are set together so they agree; isOpen() reads
        // the first two.
        e_cal_component_set_status(comp, I_CAL_STATUS_COMPLETED);
        ICalTime* when = utcTime(at);
        e_cal_component_set_completed(comp, when);
        g_object_unref(when);
        e_cal_component_set_percent_complete(comp, 100);
        e_cal_component_commit_sequence(comp);
        // `comp` must outlive this call, so it is released in the callback and not here.
        e_cal_client_modify_object(client, e_cal_component_get_icalcomponent(comp), E_CAL_OBJ_MOD_ALL,
                                   E_CAL_OPERATION_FLAG_NONE, cancellable, runStep,
                                   step([comp, done](GObject* object, GAsyncResult* result) {
                                       GError* error = nullptr;
                                       const bool ok = e_cal_client_modify_object_finish(E_CAL_CLIENT(object), result,
                                                                                         &error);
                                       // The message is copied into the result before the error is
                                       // cleared.
                                       CompletionResult r{ok ? CompletionOutcome::saved : CompletionOutcome::failed,
                                                          ok ? QString() : errorText(error)};
                                       g_clear_error(&error);
                                       g_object_unref(comp);
                                       done(std::move(r));
                                   }));
    }
};

class EdsCalendarSource final : public CalendarSource {
public:
    ~EdsCalendarSource() override = default;

    // Runs occurrences() on each calendar's answer. The reply gets nullopt without a registry; a
    // calendar that fails only leaves its events out.
    void fetchEvents(const QDateTime& start, const QDateTime& end, QObject* context, EventsReply reply) override
    {
        QPointer<QObject> guard(context);
        // Widened by 14 hours for floating times. For a user at UTC+14 the range 09:00 to 10:00
        // ends at 20:00 UTC the day before, yet the service takes a floating 09:00 as 09:00 UTC.
        // With 14 hours added the query ends at 10:00 UTC and finds it.
        const QByteArray sexp = "(occur-in-time-range? (make-time \"" + queryTime(start.addSecs(-14 * 3600))
                                + "\") (make-time \"" + queryTime(end.addSecs(14 * 3600)) + "\"))";
        service()->query<CalendarOccurrence>(
            E_CAL_CLIENT_SOURCE_TYPE_EVENTS, sexp,
            [start, end](GSList* comps, ECalClient* client, const std::string&,
                         std::function<void(QList<CalendarOccurrence>)> part) {
                part(occurrences(comps, client, start, end));
            },
            [guard, reply](std::optional<QList<CalendarOccurrence>> found) {
                // The service may answer after `context` is gone. The QPointer is null then and
                // the reply is dropped; deliver() covers the time until the queued call runs.
                if (guard)
                    deliver(guard.data(), reply, std::move(found));
            });
    }

    void fetchOpenTasks(QObject* context, TasksReply reply) override
    {
        QPointer<QObject> guard(context);
        std::weak_ptr<Service> weak = service();
        service()->query<CalendarTask>(
            E_CAL_CLIENT_SOURCE_TYPE_TASKS, "(not (is-completed?))",
            [weak](GSList* comps, ECalClient* client, const std::string& k,
                   std::function<void(QList<CalendarTask>)> part) {
                QList<CalendarTask> tasks = openTasks(comps, client);
                if (auto self = weak.lock())
                    for (const CalendarTask& t : tasks)
                        self->taskList.insert(t.id, k);
                part(std::move(tasks));
            },
            [guard, reply](std::optional<QList<CalendarTask>> found) {
                if (guard)
                    deliver(guard.data(), reply, std::move(found));
            });
    }

    // Works for an id not fetched before as well, since complete() goes through all the enabled
    // task lists.
    void completeTask(const QString& id, const QDateTime& at, QObject* context, CompletionReply reply) override
    {
        QPointer<QObject> guard(context);
        service()->complete(id, at, [guard, reply](CompletionResult result) {
            if (guard)
                deliver(guard.data(), reply, std::move(result));
        });
    }

private:
    // Created on the first request, so building the source contacts no service, and then shared by
    // all requests. Steps still pending when the source is destroyed hold their own reference to
    // it.
    std::shared_ptr<Service> service()
    {
        if (!service_)
            service_ = std::make_shared<Service>();
        return service_;
    }
    std::shared_ptr<Service> service_;
};

} // namespace

// C linkage keeps the name plain, so the program can find it in the loaded module. The caller owns
// the object returned. The log function is shared by the whole module, so a later call replaces it
// for earlier sources too.
extern "C" __attribute__((visibility("default"))) CalendarSource* ridgelark_calendar_source(CalendarModuleLog log)
{
    hostLog = log;
    return new EdsCalendarSource();
}
