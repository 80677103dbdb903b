#pragma once
// The desktop's calendar and task store: the occurrences of events in a span of time and the open
// to-dos, read from every enabled calendar and task list, and ticking a to-do off.
//
// Every call returns at once; its reply comes later on the main thread, and only while `context`
// still exists. A reply never arrives inside the call that asked for it. Building a source
// connects to nothing: the first request does. Tests use an in-memory fake
// (tests/support/FakeCalendarSource.h).
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

class QObject;

// One occurrence of an event: recurring events give one per repetition.
struct CalendarOccurrence {
    QString id;      // the event's identifier; empty when it has none
    QString title;   // empty when it has none
    QDateTime start; // for an all-day occurrence: the start of its first day in the user's zone
    bool isAllDay = false;
    bool operator==(const CalendarOccurrence&) const = default;
};

// When a to-do is due, as the store keeps it: a day, and a time of day when it has one. A time
// without a zone (a floating time) is the user's wall time.
struct CalendarDue {
    QDate date;
    std::optional<QTime> time;
    QTimeZone zone; // invalid: floating
    bool operator==(const CalendarDue&) const = default;
};

struct CalendarTask {
    QString id;    // the to-do's identifier
    QString title; // empty when it has none
    std::optional<CalendarDue> due;
    bool operator==(const CalendarTask&) const = default;
};

enum class CompletionOutcome {
    saved,    // the to-do is stored as completed
    vanished, // no calendar holds a to-do with that identifier (any more)
    failed,   // the store refused or could not be reached; `error` says why
};

struct CompletionResult {
    CompletionOutcome outcome = CompletionOutcome::failed;
    QString error;
};

class CalendarSource {
public:
    virtual ~CalendarSource() = default;

    // The occurrences overlapping [start, end), in the order the store gives them (calendar by
    // calendar). Nullopt when no calendar service can be reached.
    using EventsReply = std::function<void(std::optional<QList<CalendarOccurrence>>)>;
    virtual void fetchEvents(const QDateTime& start, const QDateTime& end, QObject* context, EventsReply reply) = 0;

    // The to-dos that are neither completed nor cancelled, list by list. Nullopt when no calendar
    // service can be reached.
    using TasksReply = std::function<void(std::optional<QList<CalendarTask>>)>;
    virtual void fetchOpenTasks(QObject* context, TasksReply reply) = 0;

    // Marks the to-do `id` completed at `at` (100 % done).
    using CompletionReply = std::function<void(CompletionResult)>;
    virtual void completeTask(const QString& id, const QDateTime& at, QObject* context, CompletionReply reply) = 0;

    // The desktop's calendar store (the calendar data server over the session bus). Its client
    // lives in a module beside the program (libridgelark-calendar.so) that is loaded on the first
    // request; without the module every fetch answers "no service".
    static std::shared_ptr<CalendarSource> system();
};

// The calendar module's entry point, `ridgelark_calendar_source`: makes the source and hands its
// log lines (errors, notices) to `log`.
using CalendarModuleLog = void (*)(bool error, const QString& message);
using CalendarModuleEntry = CalendarSource* (*)(CalendarModuleLog log);
inline constexpr const char* kCalendarModuleEntry = "ridgelark_calendar_source";
inline constexpr const char* kCalendarModuleFile = "libridgelark-calendar.so";
