#include "Platform/Freedesktop/StatusItemClicks.h"

#include <QDBusMessage>
#include <QList>
#include <QVariant>
#include <utility>

// Qt D-Bus hands every method call that reaches the program to the hooks added here, on the main
// thread, right before it delivers the call. Exported by Qt D-Bus, though declared in no public
// header.
void qDBusAddSpyHook(void (*hook)(const QDBusMessage&));

namespace StatusItemClicks {
namespace {

std::optional<QPoint>& last()
{
    static std::optional<QPoint> place;
    return place;
}

} // namespace

void watch()
{
    static const bool added = [] {
        qDBusAddSpyHook(&note);
        return true;
    }();
    (void)added;
}

void note(const QDBusMessage& call)
{
    if (call.type() != QDBusMessage::MethodCallMessage || call.member() != QLatin1String("Activate")
        || !call.interface().endsWith(QLatin1String(".StatusNotifierItem")))
        return;
    const QList<QVariant> args = call.arguments();
    if (args.size() != 2 || !args.at(0).canConvert<int>() || !args.at(1).canConvert<int>())
        return;
    last() = QPoint(args.at(0).toInt(), args.at(1).toInt());
}

std::optional<QPoint> take()
{
    return std::exchange(last(), std::nullopt);
}

} // namespace StatusItemClicks
