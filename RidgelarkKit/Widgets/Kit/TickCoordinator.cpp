#include "Widgets/Kit/TickCoordinator.h"

#include "Platform/Core/CheckedConversion.h"
#include "Platform/Core/Log.h"
#include "Platform/Time/WallClock.h"

#include <QTimer>
#include <limits>

namespace {

// Decimal form of a number: shortest round-trip digits, always with a fraction.
QString decimal(double value)
{
    QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1String("inf")) && !text.contains(QLatin1String("nan")))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

TickCoordinator::TickCoordinator(const WallClock& clock, QObject* parent)
    : QObject(parent), clock_(clock), now_(clock.now())
{
}

int TickCoordinator::timerMilliseconds(double seconds)
{
    return CheckedConversion::clampedInt(seconds * 1000.0, 50, std::numeric_limits<int>::max(), 1000);
}

void TickCoordinator::setActive(bool active)
{
    if (active == active_)
        return;
    active_ = active;
    if (active_)
        start();
    else
        stop();
    trace(QStringLiteral("Ticker active=") + (active_ ? QStringLiteral("true") : QStringLiteral("false"))
          + QStringLiteral(" interval=") + decimal(interval_));
}

void TickCoordinator::setInterval(double seconds)
{
    if (seconds == interval_)
        return;
    interval_ = seconds;
    if (active_) {
        stop();
        start();
    }
}

void TickCoordinator::start()
{
    publishNow();
    auto* timer = new QTimer(this);
    // A coarse timer lets the system gather wake-ups; the clock allows 20 % of slack.
    timer->setTimerType(Qt::CoarseTimer);
    timer->setInterval(timerMilliseconds(interval_));
    // Each tick publishes from a queued call, after the timer's own callback has returned; a tick
    // still queued when the clock is switched off publishes nothing.
    connect(timer, &QTimer::timeout, this, [this] {
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (active_)
                    publishNow();
            },
            Qt::QueuedConnection);
    });
    timer->start();
    timer_ = timer;
}

void TickCoordinator::stop()
{
    if (timer_) {
        timer_->stop();
        delete timer_;
    }
    timer_ = nullptr;
}

void TickCoordinator::publishNow()
{
    now_ = clock_.now();
    emit nowChanged();
}
