#pragma once
// Temperatures from the system management controller. The bridge lists the controller's keys
// once, picks the CPU temperature sensors among them and reads and decodes their values; it also
// keeps the hot-spot calibration that decides which of those keys count.
//
// Every exchange is one 80-byte block each way (multi-byte fields in native order):
//   0  key code          28 data size    32 data type    36 attributes
//   40 result (reply)    42 command (5 read value, 8 key at index, 9 key information)
//   44 index (command 8) 48 value bytes (32, reply to command 5)
#include "Platform/MachineIdentity.h"
#include "Platform/SmcTransport.h"
#include "Services/TemperatureReading.h"

#include <QByteArray>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Logger;
class MonotonicClock;
class UserDefaults;

namespace TemperatureValueDecoder {
inline constexpr std::uint32_t smcFloatType = 0x666C7420; // "flt "
// The first four bytes as a little-endian single-precision float, when the type is "flt " and
// the size and the data hold at least four bytes.
std::optional<double> decodeSMCFloat(const QByteArray& data, std::uint32_t dataSize, std::uint32_t dataType);
}

struct SMCSensorValue {
    QString key;
    double temp = 0.0;
    bool operator==(const SMCSensorValue&) const = default;
};

class SMCBridge {
public:
    struct KeyInfo {
        std::uint32_t dataSize = 0;
        std::uint32_t dataType = 0;
        std::uint8_t attributes = 0;
    };
    struct Value {
        KeyInfo info;
        QByteArray data;
    };

    // More keys than this are not looked at: the count comes from the hardware.
    static constexpr std::uint32_t maxDiscoveredKeys = 4096;
    static constexpr std::uint32_t floatType = TemperatureValueDecoder::smcFloatType;

    // Opens the transport and builds the bridge over it: discovery, restoration of the stored
    // denylist, and the ready log line. nullptr when there is no transport or it does not open.
    static std::unique_ptr<SMCBridge> make(std::shared_ptr<SmcTransport> transport, MachineIdentity identity,
                                           UserDefaults& defaults, const MonotonicClock& clock);

    std::optional<SmcBlock> callSMC(const SmcBlock& request);
    std::optional<KeyInfo> readKeyInfo(std::uint32_t code);
    std::optional<Value> readValue(const QString& key);
    static std::uint32_t keyCode(const QString& key);
    static QSet<QString> hardcodedHotSpotDenylist(const QString& chip);

    // The CPU sensor read: (key, °C) of each listed key whose value decodes to a temperature
    // above 0 and below 150, in list order.
    std::vector<SMCSensorValue> readCPUSensors(const QStringList& keys);
    void updateCalibration(const std::vector<SMCSensorValue>& pairs);
    // The battery's "B0AT" key, when it holds a value above 0 and below 80 °C.
    std::optional<double> readBatteryTemperature();
    // One reading over the keys the calibration leaves in; `registryBattery` is asked when the
    // controller has no battery value. None when neither a CPU nor a battery value was read.
    std::optional<TemperatureReading> readTemperatureReading(const std::function<std::optional<double>()>& registryBattery);

    const QStringList& cpuKeys() const { return cpuKeys_; }
    const QStringList& gpuKeys() const { return gpuKeys_; }
    const QSet<QString>& denylist() const { return denylist_; }
    bool calibrationDone() const { return calibrationDone_; }
    const MachineIdentity& identity() const { return identity_; }

    static const Logger& bridgeLog();

private:
    SMCBridge(std::shared_ptr<SmcTransport> transport, MachineIdentity identity, UserDefaults& defaults,
              const MonotonicClock& clock);
    std::pair<QStringList, QStringList> discoverSensorKeys();
    // Returns the number of stored keys added and the preset's size.
    std::pair<qint64, qint64> restoreDenylist();

    std::shared_ptr<SmcTransport> connection_;
    QMap<std::uint32_t, KeyInfo> keyInfoCache_;
    QStringList cpuKeys_;
    QStringList gpuKeys_;
    QMap<QString, double> calibrationPeaks_;
    std::optional<double> calibrationStart_;
    QSet<QString> denylist_;
    bool calibrationDone_ = false;
    MachineIdentity identity_;
    UserDefaults& defaults_;
    const MonotonicClock& clock_;
};
