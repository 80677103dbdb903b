#pragma once
// The temperatures of the system management controller as the applesmc driver shows them: its
// hwmon device named "applesmc" labels each temperature with the controller's four-character key
// (tempN_label) and holds the value in m°C (tempN_input).
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class AppleSmcSensors {
public:
    virtual ~AppleSmcSensors() = default;
    // Looks for the device on the first call; false when the machine has none.
    virtual bool open() = 0;
    // The labelled keys in the driver's order (empty until open() found the device).
    virtual QStringList keys() const = 0;
    // The key's value in °C, read now; none for a key the driver does not list or a file that
    // cannot be read.
    virtual std::optional<double> celsius(const QString& key) = 0;

    // The driver's files under `sysRoot`. Reads nothing until open().
    static std::unique_ptr<AppleSmcSensors> sysfs(const QString& sysRoot = QStringLiteral("/sys"));
};
