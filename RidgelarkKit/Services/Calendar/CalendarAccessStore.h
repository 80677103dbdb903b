#pragma once
// What the events and reminders stores share: the user's consent to read the desktop's calendar
// service, kept in the preferences under the store's own key, and the loads behind it.
//
// Linux has no calendar permission of its own, so access is the user's consent inside the
// program ("not determined" until the tile's button is pressed, then granted). Granted but with
// no calendar service to reach reads as not authorized, so the tile's prompt stays and pressing
// it probes again. Only the reply of the latest load counts. Nothing is read before a tile asks.
#include "Platform/Calendar/CalendarSource.h"

#include <QObject>
#include <QString>
#include <memory>

class UserDefaults;
class WallClock;

class CalendarAccessStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool authorized READ authorized NOTIFY authorizedChanged)

public:
    bool authorized() const { return authorized_; }

    // Publishes whether access is granted (also when unchanged) and, when it is, starts a load.
    void refresh();
    // The user's consent: kept, then the service is probed; the reply publishes `authorized`
    // and, when the service was reached, what was read.
    void requestAccess();

signals:
    void authorizedChanged();

protected:
    // `accessKey` holds the consent; `name` begins the trace lines. Reads and connects nothing.
    CalendarAccessStore(UserDefaults& defaults, std::shared_ptr<CalendarSource> source, WallClock& clock,
                        const char* accessKey, QString name, QObject* parent);

    // Asks the source for what the store shows; the reply goes through acceptReply(`load`).
    virtual void fetch(quint64 load) = 0;
    // Whether the reply of `load` is to be taken: not when a later load was started since, nor
    // when the service was not reached (access then reads as not authorized). A taken reply
    // grants access.
    bool acceptReply(quint64 load, bool reached);
    // How many loads were started so far (the number of the latest).
    quint64 loadsStarted() const { return loadsStarted_; }

    CalendarSource* source() const { return source_.get(); }
    WallClock& clock() const { return clock_; }

private:
    void load();
    void setAuthorized(bool authorized);

    UserDefaults& defaults_;
    std::shared_ptr<CalendarSource> source_;
    WallClock& clock_;
    const char* accessKey_;
    QString name_;
    bool authorized_ = false;
    bool unreachable_ = false; // the last load found no calendar service
    quint64 loadsStarted_ = 0;
};
