#pragma once
// The one shared clock of the widget tiles: while active it publishes the current date every
// `interval` seconds; while inactive it publishes nothing.
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <QTimer>

class WallClock;

class TickCoordinator : public QObject {
    Q_OBJECT
    Q_PROPERTY(QDateTime now READ now NOTIFY nowChanged)
public:
    // Inactive, 1 s, `now` the clock's date at construction; starts and traces nothing. The clock
    // must outlive the coordinator.
    explicit TickCoordinator(const WallClock& clock, QObject* parent = nullptr);

    QDateTime now() const { return now_; }
    bool isActive() const { return active_; }
    double interval() const { return interval_; }

    // Switches the clock on or off; a change writes the trace line
    // "Ticker active=<true|false> interval=<seconds>", e.g. "Ticker active=true interval=1.0".
    // Switching on publishes `now` at once; the first tick follows one interval later.
    void setActive(bool active);
    // Stores the interval; while active, restarts the clock with it at once. The stored value is
    // kept as given; the timer itself runs at no less than 50 ms (1 s for a NaN).
    void setInterval(double seconds);

    // The running timer, nullptr while inactive.
    const QTimer* timer() const { return timer_; }
    // The wake-up tolerance the clock allows: 20 % of the interval.
    double tolerance() const { return interval_ * 0.2; }
    // The timer period in milliseconds that `seconds` gives.
    static int timerMilliseconds(double seconds);

signals:
    void nowChanged();

private:
    void start();
    void stop();
    void publishNow();

    const WallClock& clock_;
    QDateTime now_;
    bool active_ = false;
    double interval_ = 1.0;
    QPointer<QTimer> timer_;
};
