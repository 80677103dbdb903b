/*
 * Picks one backlight device, reads its brightness as a fraction and reports changes through
 * inotify. device() looks the folder up once, and the source's other methods work with that
 * result. watch() opens an inotify descriptor and ties a socket notifier to it; each activation
 * runs drain(), which empties the queue and then calls the callback. stopWatching() undoes this
 * for the destructor, for an empty callback and for a setup that failed.
 */
#include "Platform/System/Backlight.h"

#include "Platform/System/SysfsFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

namespace BacklightFiles {

QString chooseDevice(const QString& sysRoot)
{
    const QString folder = sysRoot + QStringLiteral("/class/backlight/");
    static const QStringList preference{QStringLiteral("firmware"), QStringLiteral("platform"), QStringLiteral("raw")};
    QString best;
    qsizetype bestRank = preference.size();
    for (const QString& name : SysfsFiles::entries(folder)) {
        if (!QFileInfo::exists(folder + name + QStringLiteral("/max_brightness")))
            continue; // not a device
        const QString type = SysfsFiles::readText(folder + name + QStringLiteral("/type")).value_or(QString()).trimmed();
        const qsizetype rank = preference.indexOf(type);
        // A device of an unknown type is taken only when there is nothing better.
        const qsizetype effective = rank < 0 ? preference.size() - 1 : rank;
        // The strict comparison leaves a tie to the device listed first. An unknown type shares
        // rank 2 with "raw", so between those two the order of the names decides.
        if (best.isEmpty() || effective < bestRank) {
            best = folder + name;
            bestRank = effective;
        }
    }
    return best;
}

std::optional<double> readFraction(const QString& deviceFolder)
{
    const auto max = SysfsFiles::readInteger(deviceFolder + QStringLiteral("/max_brightness"));
    const auto value = SysfsFiles::readInteger(deviceFolder + QStringLiteral("/brightness"));
    // The maximum is the divisor, so it must be above 0. A brightness of 300 with a maximum of
    // 1200 gives 0.25.
    if (!max || !value || *max <= 0)
        return std::nullopt;
    return std::clamp(double(*value) / double(*max), 0.0, 1.0);
}

} // namespace BacklightFiles

namespace {

class SysfsBacklight final : public BacklightSource {
public:
    explicit SysfsBacklight(QString root) : root_(std::move(root)) {}
    ~SysfsBacklight() override { stopWatching(); }

    bool present() override { return !device().isEmpty(); }

    std::optional<double> read() override
    {
        if (device().isEmpty())
            return std::nullopt;
        return BacklightFiles::readFraction(device_);
    }

    void watch(std::function<void()> changed) override
    {
        // Stored before the descriptor is checked, so calling watch() again while it runs just
        // swaps the callback and keeps the same descriptor.
        changed_ = std::move(changed);
        if (!changed_) {
            stopWatching();
            return;
        }
        if (fd_ >= 0 || device().isEmpty())
            return;
        // Non-blocking, because drain() reads until nothing is left and would otherwise stall the
        // thread on the last read.
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ < 0)
            return;
        // The kernel announces a change on `actual_brightness`; a write through sysfs also
        // modifies `brightness`.
        bool any = false;
        // Both files are tried, since |= does not stop at the first success, and one working watch
        // is enough.
        for (const char* file : {"/brightness", "/actual_brightness"})
            any |= inotify_add_watch(fd_, QFile::encodeName(device_ + QLatin1String(file)).constData(), IN_MODIFY) >= 0;
        if (!any) {
            stopWatching();
            return;
        }
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        // The notifier is also the connection's context object, so destroying it disconnects the
        // lambda that holds `this`.
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] { drain(); });
    }

private:
    const QString& device()
    {
        if (!looked_) {
            looked_ = true;
            device_ = BacklightFiles::chooseDevice(root_);
        }
        return device_;
    }

    void drain()
    {
        // The events' contents are not examined, only that some arrived. The buffer must hold at
        // least one whole event, or the read would fail.
        char buffer[4096];
        bool any = false;
        for (;;) {
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            any = true;
        }
        // One call for a burst of events: the reader looks at the value as it is now.
        if (any && changed_)
            changed_();
    }

    void stopWatching()
    {
        // The notifier goes before the descriptor is closed, since it must not watch a number the
        // system may hand out again. Setting fd_ to -1 lets a later watch() start afresh.
        notifier_.reset();
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

    QString root_;
    QString device_;
    bool looked_ = false;
    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::function<void()> changed_;
};

} // namespace

std::unique_ptr<BacklightSource> BacklightSource::sysfs(const QString& sysRoot)
{
    return std::make_unique<SysfsBacklight>(sysRoot);
}
