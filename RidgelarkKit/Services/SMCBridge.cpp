/*
 * Talks to the SMC through fixed-size request and reply blocks and turns its float keys into one
 * CPU and one battery temperature. Construction lists the readable CPU keys, then restores the set
 * of hot-spot keys to leave out, which depends on that list. Each reading fetches the sensors,
 * drops the denied ones and passes the rest to an outlier filter. Until a denylist has been
 * restored or learned, readings also feed a calibration that records each sensor's peak for at
 * least 60 s, classifies the peaks and saves the result under a key built from the machine
 * identity.
 */
#include "Services/SMCBridge.h"

#include "Platform/Log.h"
#include "Platform/MonotonicClock.h"
#include "Platform/UserDefaults.h"
#include "Services/HotSpotClassifier.h"
#include "Services/TemperatureFilters.h"

#include <algorithm>
#include <cstring>

namespace {

// Command bytes, written at offset 42 of a request. The other fields a request needs depend on the
// command: a key code at 0, or an index at 44.
constexpr std::uint8_t kReadValue = 5;
constexpr std::uint8_t kKeyAtIndex = 8;
constexpr std::uint8_t kKeyInfo = 9;

// Copies in host byte order; memcpy avoids an unaligned or aliased access. The caller must keep at
// + 4 within the block, as nothing checks it.
std::uint32_t get32(const SmcBlock& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void put32(SmcBlock& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

QString oneDecimal(double v) { return QString::asprintf("%.1f", v); }

} // namespace

namespace TemperatureValueDecoder {

// Needs both the reported size and the bytes present to reach 4, because the two come from
// different places and may differ.
std::optional<double> decodeSMCFloat(const QByteArray& data, std::uint32_t dataSize, std::uint32_t dataType)
{
    if (dataType != smcFloatType || dataSize < 4 || data.size() < 4)
        return std::nullopt;
    // Read as unsigned, since a signed char of 0x80 or more would sign-extend and spoil the higher
    // bits when shifted.
    const auto* p = reinterpret_cast<const unsigned char*>(data.constData());
    // Lowest byte first, unlike the big-endian key count in discoverSensorKeys. Bytes 00 00 48 42
    // give 0x42480000, which is 50.0.
    const std::uint32_t bits = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16)
        | (std::uint32_t(p[3]) << 24);
    float f;
    std::memcpy(&f, &bits, 4);
    return double(f);
}

} // namespace TemperatureValueDecoder

const Logger& SMCBridge::bridgeLog()
{
    static const Logger log(QStringLiteral("SMCBridge"));
    return log;
}

// Packs the key's UTF-8 bytes with the first one highest: "Tp02" becomes 0x54703032. With more
// than four bytes the earliest are shifted out, so keys should be exactly four ASCII characters.
std::uint32_t SMCBridge::keyCode(const QString& key)
{
    std::uint32_t code = 0;
    for (const char byte : key.toUtf8())
        code = (code << 8) | std::uint8_t(byte);
    return code;
}

QSet<QString> SMCBridge::hardcodedHotSpotDenylist(const QString& chip)
{
    if (!chip.contains(QLatin1String("Apple M3")) || chip.contains(QLatin1String("Pro"))
        || chip.contains(QLatin1String("Max")))
        return {};
    return {"Tp02", "Tp06", "Tp0A", "Tp0E", "Tp0I", "Tp0M", "Tp0Q", "Tp0U", "Tp0Y", "Tp0c", "Tp0g", "Tp0k",
            "Tp0o", "Tp0s", "Tp0w", "Tp10", "Tp14", "Tp18", "Tp1F", "Tp1I", "Tp1L", "Te06", "Te0M"};
}

// Opens the transport before constructing, because the constructor already sends requests through
// it. Returns null when there is no transport or it does not open.
std::unique_ptr<SMCBridge> SMCBridge::make(std::shared_ptr<SmcTransport> transport, MachineIdentity identity,
                                           UserDefaults& defaults, const MonotonicClock& clock)
{
    if (!transport || !transport->open())
        return nullptr;
    std::unique_ptr<SMCBridge> bridge(new SMCBridge(std::move(transport), std::move(identity), defaults, clock));
    return bridge;
}

SMCBridge::SMCBridge(std::shared_ptr<SmcTransport> transport, MachineIdentity identity, UserDefaults& defaults,
                     const MonotonicClock& clock)
    : connection_(std::move(transport)), identity_(std::move(identity)), defaults_(defaults), clock_(clock)
{
    // Discovery must come first: restoreDenylist keeps only keys found in cpuKeys_, so with an
    // empty list it would restore nothing.
    std::tie(cpuKeys_, gpuKeys_) = discoverSensorKeys();
    const auto [restored, preset] = restoreDenylist();
    if (cpuKeys_.isEmpty() && gpuKeys_.isEmpty()) {
        bridgeLog().notice(QStringLiteral("SMC bridge opened but no float temperature keys were discovered"));
    } else {
        bridgeLog().info(QStringLiteral("SMC bridge ready (chip=%1, model=%2, build=%3, cpu=%4, gpu=%5, preset=%6, "
                                        "restored=%7, calibration=%8)")
                             .arg(identity_.chip, identity_.model, identity_.osBuild)
                             .arg(cpuKeys_.size())
                             .arg(gpuKeys_.size())
                             .arg(preset)
                             .arg(restored)
                             .arg(calibrationDone_ ? QStringLiteral("skipped") : QStringLiteral("pending")));
    }
}

// Folds three failures into nullopt: a non-zero call status, a reply shorter than 48 bytes, and a
// non-zero result byte at offset 40 of the reply.
std::optional<SmcBlock> SMCBridge::callSMC(const SmcBlock& request)
{
    const SmcCallResult result = connection_->call(request);
    if (result.status != 0 || result.replySize < 48 || result.reply[40] != 0)
        return std::nullopt;
    return result.reply;
}

// Size, type and attributes are cached by key code, so repeated readings of a key cost one call
// instead of two. Failures are not cached and are asked again next time.
std::optional<SMCBridge::KeyInfo> SMCBridge::readKeyInfo(std::uint32_t code)
{
    if (const auto it = keyInfoCache_.constFind(code); it != keyInfoCache_.constEnd())
        return *it;
    SmcBlock request{};
    put32(request, 0, code);
    request[42] = kKeyInfo;
    const auto reply = callSMC(request);
    if (!reply)
        return std::nullopt;
    const KeyInfo info{get32(*reply, 28), get32(*reply, 32), (*reply)[36]};
    keyInfoCache_.insert(code, info);
    return info;
}

std::optional<SMCBridge::Value> SMCBridge::readValue(const QString& key)
{
    const std::uint32_t code = keyCode(key);
    const auto info = readKeyInfo(code);
    if (!info)
        return std::nullopt;
    // The value request has to carry the size, type and attributes from the key info, which is why
    // that lookup comes first.
    SmcBlock request{};
    put32(request, 0, code);
    put32(request, 28, info->dataSize);
    put32(request, 32, info->dataType);
    request[36] = info->attributes;
    request[42] = kReadValue;
    const auto reply = callSMC(request);
    if (!reply)
        return std::nullopt;
    // The value is cut to 32 bytes, while info keeps the reported size: a dataSize of 40 yields 32
    // bytes of data. Callers therefore check data.size() too.
    const auto size = std::min<std::uint32_t>(info->dataSize, 32);
    return Value{*info, QByteArray(reinterpret_cast<const char*>(reply->data() + 48), qsizetype(size))};
}

std::pair<QStringList, QStringList> SMCBridge::discoverSensorKeys()
{
    QStringList cpu;
    const auto count = readValue(QStringLiteral("#KEY"));
    if (!count || count->data.size() < 4)
        return {};
    const auto* p = reinterpret_cast<const unsigned char*>(count->data.constData());
    // The count is big-endian: bytes 00 00 07 D0 mean 2000 keys. The cap below bounds the number
    // of calls whatever count is reported.
    const std::uint32_t total = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16)
        | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
    const std::uint32_t n = std::min(total, maxDiscoveredKeys);
    for (std::uint32_t index = 0; index < n; ++index) {
        SmcBlock request{};
        request[42] = kKeyAtIndex;
        put32(request, 44, index);
        const auto reply = callSMC(request);
        // One failed index is skipped so that the remaining keys are still found.
        if (!reply)
            continue;
        const std::uint32_t code = get32(*reply, 0);
        QString key;
        bool ascii = true;
        // Undoes keyCode, highest byte first. Keys with a byte of 0x80 or more are dropped because
        // such a character takes two bytes in UTF-8, so keyCode would not give the same code back.
        for (int shift = 24; shift >= 0; shift -= 8) {
            const auto byte = std::uint8_t(code >> shift);
            ascii = ascii && byte < 0x80;
            key += QChar(byte);
        }
        if (!ascii)
            continue;
        const auto info = readKeyInfo(code);
        if (!info || info->dataSize != 4 || info->dataType != floatType)
            continue;
        // A trial read, so that a key which has info but no readable value never enters the sensor
        // list.
        if (!readValue(key))
            continue;
        const bool byPrefix = key.size() == 4
            && (key.startsWith(QLatin1String("Tp")) || key.startsWith(QLatin1String("Te"))
                || key.startsWith(QLatin1String("Tf")));
        if (byPrefix || key.startsWith(QLatin1String("TC")))
            cpu.append(key);
    }
    return {cpu, {}};
}

// Returns the number of saved keys newly added and the full preset size. The second also counts
// preset keys this machine lacks, so it can exceed what was put in the denylist.
std::pair<qint64, qint64> SMCBridge::restoreDenylist()
{
    const QSet<QString> preset = hardcodedHotSpotDenylist(identity_.chip);
    for (const QString& key : preset)
        if (cpuKeys_.contains(key))
            denylist_.insert(key);
    qint64 restored = 0;
    const QVariant stored = defaults_.object(PersistentDenylistStore::storageKey(identity_));
    if (stored.typeId() == QMetaType::QVariantList) {
        const QVariantList list = stored.toList();
        const bool allStrings = std::all_of(list.begin(), list.end(),
                                            [](const QVariant& v) { return v.typeId() == QMetaType::QString; });
        // The list is taken whole or not at all: one non-string entry discards it and leaves
        // calibration pending.
        if (allStrings) {
            for (const QVariant& v : list) {
                const QString key = v.toString();
                if (cpuKeys_.contains(key) && !denylist_.contains(key)) {
                    denylist_.insert(key);
                    ++restored;
                }
            }
            // Set even for an empty list, which is what a calibration that found no hot spots may
            // have saved; otherwise it would run again at each start.
            calibrationDone_ = true;
        }
    }
    return {restored, preset.size()};
}

std::vector<SMCSensorValue> SMCBridge::readCPUSensors(const QStringList& keys)
{
    std::vector<SMCSensorValue> pairs;
    for (const QString& key : keys) {
        const auto value = readValue(key);
        if (!value)
            continue;
        const auto temp = TemperatureValueDecoder::decodeSMCFloat(value->data, value->info.dataSize, value->info.dataType);
        // Both bounds are exclusive. Written as a negated range so that NaN, which fails every
        // comparison, is rejected as well.
        if (!temp || !(*temp > 0.0 && *temp < 150.0))
            continue;
        pairs.push_back({key, *temp});
    }
    return pairs;
}

// Driven only by readings, with no timer of its own. The window opens at the first call and closes
// at the first one 60 s or more later: calls at 0, 30, 59 and 65 s finish at 65 s.
void SMCBridge::updateCalibration(const std::vector<SMCSensorValue>& pairs)
{
    const double now = clock_.seconds();
    if (!calibrationStart_)
        calibrationStart_ = now;
    for (const SMCSensorValue& pair : pairs) {
        // Keys already denied stay out of the peaks, so they cannot influence the classification
        // of the others.
        if (denylist_.contains(pair.key))
            continue;
        const auto it = calibrationPeaks_.find(pair.key);
        if (it == calibrationPeaks_.end())
            calibrationPeaks_.insert(pair.key, pair.temp);
        else
            *it = std::max(*it, pair.temp);
    }
    if (!(now - *calibrationStart_ >= 60.0))
        return;

    const auto result = HotSpotClassifier::classifyWithStats(calibrationPeaks_);
    std::vector<std::pair<QString, double>> flagged;
    for (const QString& key : result.denylist)
        flagged.push_back({key, calibrationPeaks_.value(key)});
    // Highest peak first; the set has no order of its own, so equal peaks go by key.
    std::sort(flagged.begin(), flagged.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    // Merged before saving, so the stored list holds the preset keys as well as the new ones.
    // Sorting gives the same stored order for the same set.
    denylist_.unite(result.denylist);
    QStringList stored(denylist_.begin(), denylist_.end());
    stored.sort();
    defaults_.setArray(PersistentDenylistStore::storageKey(identity_), QVariantList(stored.begin(), stored.end()));
    if (flagged.empty()) {
        bridgeLog().info(QStringLiteral("CPU sensor calibration complete: %1 sensors, no hot-spots detected "
                                        "(40th-pct peak %2 °C); persisted %3 total")
                             .arg(calibrationPeaks_.size())
                             .arg(oneDecimal(result.baseline))
                             .arg(denylist_.size()));
    } else {
        QStringList entries;
        for (const auto& [key, peak] : flagged)
            entries.append(key + u'=' + oneDecimal(peak) + QStringLiteral("°C"));
        bridgeLog().notice(QStringLiteral("CPU sensor calibration complete: denylisted %1 hot-spot sensors above "
                                          "%2 °C: %3; persisted %4 total")
                               .arg(qsizetype(flagged.size()))
                               .arg(oneDecimal(result.cutoff), entries.join(QStringLiteral(", ")))
                               .arg(denylist_.size()));
    }
    // Ends calibration for this object. The peaks are cleared last because the log lines above
    // still use them.
    calibrationDone_ = true;
    calibrationPeaks_.clear();
}

std::optional<double> SMCBridge::readBatteryTemperature()
{
    const auto value = readValue(QStringLiteral("B0AT"));
    if (!value)
        return std::nullopt;
    const auto temp = TemperatureValueDecoder::decodeSMCFloat(value->data, value->info.dataSize, value->info.dataType);
    // Same NaN-rejecting form as for the CPU sensors, with a lower ceiling of 80.
    if (!temp || !(*temp > 0.0 && *temp < 80.0))
        return std::nullopt;
    return temp;
}

std::optional<TemperatureReading> SMCBridge::readTemperatureReading(
    const std::function<std::optional<double>()>& registryBattery)
{
    // Taken once, before updateCalibration can change the flag. While pending, all CPU keys are
    // read; afterwards denied keys are not even requested.
    const bool pending = !calibrationDone_;
    QStringList keys;
    for (const QString& key : cpuKeys_)
        if (pending || !denylist_.contains(key))
            keys.append(key);
    const auto pairs = readCPUSensors(keys);
    if (pending)
        updateCalibration(pairs);
    std::vector<double> temps;
    for (const SMCSensorValue& pair : pairs)
        if (!denylist_.contains(pair.key))
            temps.push_back(pair.temp);

    auto battery = readBatteryTemperature();
    // The callback is asked only when the SMC gives no usable battery value, and may be empty. Its
    // result is used as it comes, without the range test above.
    if (!battery && registryBattery)
        battery = registryBattery();
    const auto cpu = TemperatureOutlierFilter::maxRejectingOutliers(temps);
    // One temperature is enough for a reading; the other then stays nullopt. Only when both are
    // missing is there no reading.
    if (!cpu && !battery)
        return std::nullopt;
    return TemperatureReading{cpu, battery, QDateTime::currentDateTime()};
}
