#pragma once
// Today's calendar events for the events tile: at most eight occurrences, earliest start first,
// read from the desktop's calendar store, once the user let the program read it (see
// CalendarAccessStore.h).
#include "Services/Calendar/CalendarAccessStore.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

struct CalendarEventItem {
    QString id;
    QString title;
    QDateTime start;
    bool isAllDay = false;
    bool operator==(const CalendarEventItem&) const = default;
};

class CalendarEventsStore : public CalendarAccessStore {
    Q_OBJECT
    Q_PROPERTY(QList<CalendarEventItem> events READ events NOTIFY eventsChanged)

public:
    using Item = CalendarEventItem;
    static constexpr const char* kAccessKey = "ridgelark.calendar.access";
    static constexpr int kLimit = 8;

    // Reads and connects nothing.
    CalendarEventsStore(UserDefaults& defaults, std::shared_ptr<CalendarSource> source, WallClock& clock,
                        QObject* parent = nullptr);

    const QList<Item>& events() const { return events_; }

    // The day in `zone` holding `now`: from its first moment to the first moment of the next day
    // (23 or 25 hours on the days the clocks change).
    static std::pair<QDateTime, QDateTime> dayRange(const QDateTime& now, const QTimeZone& zone);
    // The items shown for the occurrences a load returned: sorted by start (stable), cut to eight,
    // "(No title)" for a missing title and a fresh upper-case UUID for a missing identifier.
    static QList<Item> items(QList<CalendarOccurrence> occurrences);

signals:
    void eventsChanged();

private:
    void fetch(quint64 load) override;

    QList<Item> events_;
};
