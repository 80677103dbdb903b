#pragma once
// Who this machine is, for keys that must change with the processor, the model or the system
// build: the processor's name, the product name and the kernel release.
#include <QString>
#include <memory>

struct MachineIdentity {
    QString chip = QStringLiteral("unknown");    // /proc/cpuinfo "model name" (ARM: "Hardware" or the device-tree model)
    QString model = QStringLiteral("unknown");   // /sys/class/dmi/id/product_name
    QString osBuild = QStringLiteral("unknown"); // the kernel release
    bool operator==(const MachineIdentity&) const = default;

    // Reads the three values under the two roots; each is "unknown" when it cannot be read.
    static MachineIdentity read(const QString& procRoot = QStringLiteral("/proc"),
                                const QString& sysRoot = QStringLiteral("/sys"));
};

class MachineIdentitySource {
public:
    virtual ~MachineIdentitySource() = default;
    virtual MachineIdentity read() const = 0;
    // Reads MachineIdentity::read(procRoot, sysRoot) on each call.
    static std::unique_ptr<MachineIdentitySource> files(const QString& procRoot = QStringLiteral("/proc"),
                                                        const QString& sysRoot = QStringLiteral("/sys"));
};
