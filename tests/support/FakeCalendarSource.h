#pragma once
// An in-memory calendar store. It holds events, to-dos and what a completion answers; every
// request waits in `pending` until the test answers it (answerAll(), answer(i)), so tests decide
// the order in which replies arrive. With `reachable` false every fetch answers "no service".
#include "Platform/Calendar/CalendarSource.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <vector>

class FakeCalendarSource final : public CalendarSource {
public:
    QList<CalendarOccurrence> events;
    QList<CalendarTask> tasks;
    bool reachable = true;
    // What completing answers; `saved` also marks the to-do done in `tasks`.
    CompletionResult completion{CompletionOutcome::saved, QString()};
    QStringList completed;                       // ids asked to complete, in order
    std::vector<std::pair<QDateTime, QDateTime>> eventRanges; // every range asked for

    void fetchEvents(const QDateTime& start, const QDateTime& end, QObject* context, EventsReply reply) override
    {
        eventRanges.emplace_back(start, end);
        add(context, [this, reply] {
            reply(reachable ? std::optional<QList<CalendarOccurrence>>(events) : std::nullopt);
        });
    }
    void fetchOpenTasks(QObject* context, TasksReply reply) override
    {
        add(context, [this, reply] { reply(reachable ? std::optional<QList<CalendarTask>>(tasks) : std::nullopt); });
    }
    void completeTask(const QString& id, const QDateTime&, QObject* context, CompletionReply reply) override
    {
        completed.append(id);
        add(context, [this, id, reply] {
            CompletionResult result = completion;
            if (result.outcome == CompletionOutcome::saved) {
                const qsizetype before = tasks.size();
                tasks.removeIf([&id](const CalendarTask& t) { return t.id == id; });
                if (tasks.size() == before)
                    result.outcome = CompletionOutcome::vanished;
            }
            reply(result);
        });
    }

    // Requests not answered yet; each reply reads the fake's data when it is answered.
    int pendingCount() const { return int(pending_.size()); }
    void answer(int index)
    {
        Pending p = pending_.at(size_t(index));
        pending_.erase(pending_.begin() + index);
        if (p.context)
            p.run();
    }
    void answerAll()
    {
        while (!pending_.empty())
            answer(0);
    }

private:
    struct Pending {
        QPointer<QObject> context;
        std::function<void()> run;
    };
    void add(QObject* context, std::function<void()> run) { pending_.push_back({QPointer<QObject>(context), std::move(run)}); }
    std::vector<Pending> pending_;
};
