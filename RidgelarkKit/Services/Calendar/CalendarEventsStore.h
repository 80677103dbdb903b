#pragma once
// Today's calendar events for the events tile: at most eight occurrences, earliest start first,
// read from the desktop's calendar store, and whether the user let the program read it.
//
// Linux has no calendar permission of its own, so access is the user's consent inside the
// program, kept in the preferences ("not determined" until the tile's button is pressed, then
// granted). Granted but with no calendar service to reach reads as not authorized, so the tile's
// prompt stays and pressing it probes again. Nothing is read before a tile asks.
#include "Platform/CalendarSource.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class UserDefaults;
class WallClock;

struct CalendarEventItem {
    QString id;
    QString title;
    QDateTime start;
    bool isAllDay = false;
    bool operator==(const CalendarEventItem&) const = default;
};

class CalendarEventsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QList<CalendarEventItem> events READ events NOTIFY eventsChanged)
    Q_PROPERTY(bool authorized READ authorized NOTIFY authorizedChanged)

public:
    using Item = CalendarEventItem;
    static constexpr const char* kAccessKey = "ridgelark.calendar.access";
    static constexpr int kLimit = 8;

    // Reads and connects nothing.
    CalendarEventsStore(UserDefaults& defaults, std::shared_ptr<CalendarSource> source, WallClock& clock,
                        QObject* parent = nullptr);

    const QList<Item>& events() const { return events_; }
    bool authorized() const { return authorized_; }

    // Publishes whether access is granted (also when unchanged) and, when it is, starts a load.
    void refresh();
    // The user's consent: kept, then the store is probed; the reply publishes `authorized` and,
    // when the store was reached, the events.
    void requestAccess();

    // The local day holding `now`: from its first moment to the first moment of the next day
    // (23 or 25 hours on the days the clocks change).
    static std::pair<QDateTime, QDateTime> dayRange(const QDateTime& now);
    // The items shown for the occurrences a load returned: sorted by start (stable), cut to eight,
    // "(No title)" for a missing title and a fresh upper-case UUID for a missing identifier.
    static QList<Item> items(QList<CalendarOccurrence> occurrences);

signals:
    void eventsChanged();
    void authorizedChanged();

private:
    void load();
    void setAuthorized(bool authorized);

    UserDefaults& defaults_;
    std::shared_ptr<CalendarSource> source_;
    WallClock& clock_;
    QList<Item> events_;
    bool authorized_ = false;
    bool unreachable_ = false; // the last load found no calendar service
    quint64 loadGeneration_ = 0;
};
