#pragma once
// The display's backlight (/sys/class/backlight). Of several devices the kernel's advice is
// followed: a firmware interface first, then a platform one, then the raw graphics register.
// The brightness is `brightness` / `max_brightness`. Changes are announced by the kernel (a write
// through sysfs, or a brightness key the driver handles), so they are watched, not polled.
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class BacklightSource {
public:
    virtual ~BacklightSource() = default;
    // Whether the machine has a backlight (looked up at the first call, kept afterwards).
    virtual bool present() = 0;
    // The brightness as a fraction 0…1 of the device's maximum; nullopt when it cannot be read.
    virtual std::optional<double> read() = 0;
    // Calls `changed` on the main thread whenever the device may have changed; nullptr stops.
    // Does nothing without a device.
    virtual void watch(std::function<void()> changed) = 0;

    // The sysfs tree under `sysRoot`; watched through inotify.
    static std::unique_ptr<BacklightSource> sysfs(const QString& sysRoot = QStringLiteral("/sys"));
};

namespace BacklightFiles {
// The folder of the device to use under `sysRoot` (…/class/backlight/<name>), empty when none.
QString chooseDevice(const QString& sysRoot);
// brightness / max_brightness of a device folder, limited to 0…1; nullopt when either cannot be
// read or the maximum is not above 0.
std::optional<double> readFraction(const QString& deviceFolder);
}
