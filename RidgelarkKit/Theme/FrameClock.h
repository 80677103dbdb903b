#pragma once
// One timer for the small motions of the tiles (a ring's spring, rolling digits). Each motion asks
// for its next frame at a time of its own; frames asked for within kJoinMs of the earliest one due
// run in the same wake-up, a little early, so motions of several tiles that run in the same moment
// wake the program and repaint the panel once instead of once each.
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

class FrameClock : public QObject {
    Q_OBJECT
public:
    explicit FrameClock(QObject* parent = nullptr);

    // Runs `frame` once, `delayMs` from now or at most kJoinMs sooner together with other frames
    // due then. An owner has one frame at a time: a new request replaces the one it had. A frame
    // whose owner was destroyed does not run.
    void request(QObject* owner, int delayMs, std::function<void()> frame);
    void cancel(const QObject* owner);
    bool isPending(const QObject* owner) const;
    // How many times the clock woke to run frames.
    quint64 wakes() const { return wakes_; }

    static constexpr int kJoinMs = 10;

signals:
    // A wake-up ran the frames of these owners, in the order they ran.
    void woke(const QList<const QObject*>& owners);

private:
    void wake();
    void arm();

    struct Entry {
        const QObject* owner;
        QPointer<QObject> alive;
        qint64 due;
        std::function<void()> frame;
    };
    std::vector<Entry> entries_;
    std::vector<Entry> firing_; // the frames of the wake-up under way
    QTimer timer_;
    qint64 armedFor_ = -1; // the time the timer is set for
    bool waking_ = false;  // frames are running: the timer is set once they are done
    QElapsedTimer clock_;
    quint64 wakes_ = 0;
};
