#pragma once
// The link to a system management controller: every exchange is one 80-byte parameter block
// sent and one 80-byte block received (layout in Services/SMCBridge.h).
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

using SmcBlock = std::array<std::uint8_t, 80>;

struct SmcCallResult {
    int status = -1;            // 0 when the call went through
    std::size_t replySize = 0;  // bytes of the reply the controller filled in
    SmcBlock reply{};
};

class SmcTransport {
public:
    virtual ~SmcTransport() = default;
    // Opens the link on the first call; false when the machine has no controller ("no bridge").
    virtual bool open() = 0;
    // One exchange over an open link.
    virtual SmcCallResult call(const SmcBlock& request) = 0;

    // The controller as the applesmc driver shows it under `sysRoot`: its hwmon device named
    // "applesmc", whose temperature labels are the controller's keys. Reads nothing until open().
    static std::unique_ptr<SmcTransport> applesmc(const QString& sysRoot = QStringLiteral("/sys"));
};
