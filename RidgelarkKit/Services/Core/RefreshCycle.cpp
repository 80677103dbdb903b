#include "Services/Core/RefreshCycle.h"

RefreshCycle::RefreshCycle(double minimumAgeSeconds, Clock clock)
    : minimumAge_(minimumAgeSeconds), clock_(std::move(clock))
{
}

QDateTime RefreshCycle::now() const
{
    return clock_();
}

bool RefreshCycle::isDue(const std::optional<QDateTime>& updated, bool resultPresent) const
{
    if (!updated || !updated->isValid())
        return true;
    const double age = updated->msecsTo(now()) / 1000.0;
    if (age < 0) // stamped in the future: the clock was set back, so its age is unknown
        return true;
    if (age >= minimumAge_)
        return true;
    return !resultPresent;
}
