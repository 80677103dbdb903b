#include "Platform/Time/WallClock.h"

#include "Platform/Core/Log.h"

#include <QElapsedTimer>
#include <QSocketNotifier>
#include <QTimer>
#include <cerrno>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace {

const Logger& clockLog()
{
    static const Logger log(QStringLiteral("Clock"));
    return log;
}

// One timerfd on CLOCK_REALTIME with an absolute expiry. The kernel keeps an absolute real-time
// timer tied to the wall clock; cancel-on-set makes a clock change wake us as well, and the alarm
// is then set again for its date, which fires at once when the new time is already past it.
// The descriptor is made on the first arming and read through a socket notifier.
class TimerFdAlarm final : public WallClockAlarm {
public:
    TimerFdAlarm() { QObject::connect(&fallback_, &QTimer::timeout, this, [this] { expire(); }); }
    ~TimerFdAlarm() override
    {
        delete notifier_;
        if (fd_ >= 0)
            ::close(fd_);
    }

    void arm(const QDateTime& at) override
    {
        if (!at.isValid()) {
            cancel();
            return;
        }
        at_ = at;
        armed_ = true;
        if (!ensureDescriptor() || !setTimer()) {
            // Without a timerfd, a plain timer towards the date (it does not follow clock changes).
            fallback_.setSingleShot(true);
            fallback_.setTimerType(Qt::PreciseTimer);
            const qint64 ms = std::max<qint64>(0, QDateTime::currentDateTimeUtc().msecsTo(at_));
            fallback_.start(static_cast<int>(std::min<qint64>(ms, std::numeric_limits<int>::max())));
        }
    }

    void cancel() override
    {
        armed_ = false;
        fallback_.stop();
        if (fd_ >= 0) {
            itimerspec off{};
            timerfd_settime(fd_, 0, &off, nullptr);
        }
    }

    bool isArmed() const override { return armed_; }

private:
    bool ensureDescriptor()
    {
        if (fd_ >= 0)
            return true;
        fd_ = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
        if (fd_ < 0) {
            clockLog().error(QStringLiteral("timerfd_create failed: %1").arg(qt_error_string(errno)));
            return false;
        }
        notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read);
        QObject::connect(notifier_, &QSocketNotifier::activated, this, [this] { readDescriptor(); });
        return true;
    }

    bool setTimer()
    {
        // A zero expiry would disarm the timer: dates at or before the epoch become 1 ns after it.
        const qint64 ms = std::max<qint64>(0, at_.toMSecsSinceEpoch());
        itimerspec spec{};
        spec.it_value.tv_sec = static_cast<time_t>(ms / 1000);
        spec.it_value.tv_nsec = static_cast<long>((ms % 1000) * 1000000);
        if (ms == 0)
            spec.it_value.tv_nsec = 1;
        if (timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &spec, nullptr) != 0) {
            clockLog().error(QStringLiteral("timerfd_settime failed: %1").arg(qt_error_string(errno)));
            return false;
        }
        return true;
    }

    void readDescriptor()
    {
        std::uint64_t expirations = 0;
        const ssize_t n = ::read(fd_, &expirations, sizeof expirations);
        if (n == static_cast<ssize_t>(sizeof expirations)) {
            expire();
            return;
        }
        if (n < 0 && errno == ECANCELED && armed_) {
            clockLog().info(QStringLiteral("Wall clock changed; alarm set again for %1")
                                .arg(at_.toUTC().toString(Qt::ISODateWithMs)));
            setTimer();
        }
    }

    void expire()
    {
        if (!armed_)
            return;
        armed_ = false;
        emit fired();
    }

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    QTimer fallback_;
    QDateTime at_;
    bool armed_ = false;
};

class SystemWallClock final : public WallClock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    QTimeZone timeZone() const override
    {
        // Finding the system's zone reads the zone files; the tiles ask for it many times a
        // second, so the answer is kept for a moment: a change of the system's zone shows
        // within kZoneKeptMs.
        const std::lock_guard<std::mutex> lock(zoneMutex_);
        if (!zoneAge_.isValid() || zoneAge_.hasExpired(kZoneKeptMs)) {
            const QTimeZone zone = QTimeZone::systemTimeZone();
            zone_ = zone.isValid() ? zone : QTimeZone::utc();
            zoneAge_.start();
        }
        return zone_;
    }
    std::unique_ptr<WallClockAlarm> makeAlarm() override { return std::make_unique<TimerFdAlarm>(); }

private:
    static constexpr qint64 kZoneKeptMs = 1000;
    mutable std::mutex zoneMutex_;
    mutable QElapsedTimer zoneAge_;
    mutable QTimeZone zone_;
};

} // namespace

WallClock& WallClock::system()
{
    static SystemWallClock clock;
    return clock;
}
