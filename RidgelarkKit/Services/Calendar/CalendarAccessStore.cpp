/*
 * Keeps the consent, the reachability of the service and the count of loads, so that a subclass
 * only has to fetch and show. load() numbers each load and passes the number to fetch(); it comes
 * back through acceptReply(), which settles `authorized`.
 */
#include "Services/Calendar/CalendarAccessStore.h"

#include "Platform/Core/Log.h"
#include "Platform/Files/UserDefaults.h"

CalendarAccessStore::CalendarAccessStore(UserDefaults& defaults, std::shared_ptr<CalendarSource> source,
                                         WallClock& clock, const char* accessKey, QString name, QObject* parent)
    : QObject(parent), defaults_(defaults), source_(std::move(source)), clock_(clock), accessKey_(accessKey),
      name_(std::move(name))
{
}

void CalendarAccessStore::setAuthorized(bool authorized)
{
    authorized_ = authorized;
    emit authorizedChanged();
}

void CalendarAccessStore::refresh()
{
    setAuthorized(defaults_.boolForKey(QLatin1String(accessKey_)) && !unreachable_);
    if (authorized_)
        load();
}

void CalendarAccessStore::requestAccess()
{
    defaults_.setBool(QLatin1String(accessKey_), true);
    // Once a load has failed, refresh() starts no more of them until this is cleared.
    unreachable_ = false;
    load();
}

void CalendarAccessStore::load()
{
    if (!source_)
        return;
    fetch(++loadsStarted_);
}

bool CalendarAccessStore::acceptReply(quint64 load, bool reached)
{
    // With loads 1 and 2 started, reply 1 is dropped whether it comes before or after reply 2.
    if (load != loadsStarted_)
        return false; // a later load answers for the tile
    if (!reached) {
        unreachable_ = true;
        trace(QStringLiteral("%1: no calendar service").arg(name_));
        setAuthorized(false);
        return false;
    }
    if (!authorized_)
        setAuthorized(true);
    return true;
}
