#pragma once
// The user's open to-dos for the reminders tile: at most eight, dated ones first by due date,
// read from the desktop's task lists; ticking one off stores it as completed. Access is the
// user's consent inside the program, as for the calendar (see CalendarEventsStore.h), under its
// own key.
//
// A tick removes its row only once the store has saved it (or no longer holds it); a save that
// fails keeps the row and is logged. A load that started before a tick was saved never brings
// that row back.
#include "Services/Calendar/CalendarAccessStore.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <optional>

struct ReminderItem {
    QString id;
    QString title;
    std::optional<QDateTime> due; // local time; the start of the day when the due date has no time
    bool hasTime = false;
    bool operator==(const ReminderItem&) const = default;
};

class RemindersStore : public CalendarAccessStore {
    Q_OBJECT
    Q_PROPERTY(QList<ReminderItem> reminders READ reminders NOTIFY remindersChanged)

public:
    using Item = ReminderItem;
    static constexpr const char* kAccessKey = "ridgelark.reminders.access";
    static constexpr int kLimit = 8;

    // Reads and connects nothing.
    RemindersStore(UserDefaults& defaults, std::shared_ptr<CalendarSource> source, WallClock& clock,
                   QObject* parent = nullptr);

    const QList<Item>& reminders() const { return reminders_; }
    // Stores the to-do `id` as completed now. When the store has saved it, or holds no such
    // to-do, every row with that id leaves the list (one published change); when the save fails
    // the row stays and the error is logged. A second tick while the first is saving is ignored.
    void complete(const QString& id);
    // True while the tick of `id` is being saved.
    bool isCompleting(const QString& id) const { return saving_.contains(id); }

    // One item of a to-do: "(Untitled)" for a missing title; the due date made in the user's
    // zone `zone` (the start of its day without a time; a time without a zone is taken there).
    static Item item(const CalendarTask& task, const QTimeZone& zone);
    // The items shown for the to-dos a load returned: dated ones first by due date (stable, so
    // equal dates and the undated ones keep the store's order), cut to eight.
    static QList<Item> items(const QList<CalendarTask>& tasks, const QTimeZone& zone);

signals:
    void remindersChanged();

private:
    void fetch(quint64 load) override;

    QList<Item> reminders_;
    QSet<QString> saving_;
    // Ticks saved, with the number of loads started before the save was done: a load started
    // later reflects it; an earlier one may still hold the row.
    QHash<QString, quint64> saved_;
};
