/*
 * Plays the controller's side of the 80-byte exchange using the applesmc driver's sysfs files.
 * open() scans them once into a key list; call() then picks its answer by the request's command
 * byte and key code. Listing keys and describing them uses that list alone, while reading a
 * temperature goes back to its sysfs file each time. Calls made before a successful open() come
 * back with the default status of -1.
 */
#include "Platform/SmcTransport.h"

#include "Platform/SysfsFiles.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

// The first three are commands, taken from byte 42 of a request; the last two are results, put in
// byte 40 of a reply.
constexpr std::uint8_t kReadValue = 5;
constexpr std::uint8_t kKeyAtIndex = 8;
constexpr std::uint8_t kKeyInfo = 9;
constexpr std::uint8_t kKeyNotFound = 0x84;
constexpr std::uint8_t kFailed = 0x81;

// The first character lands in the highest byte, so "#KEY" gives 0x234B4559 on any machine. The
// casts through uint8_t keep a negative char from spreading its sign over the other bytes.
std::uint32_t fourCC(const char* s)
{
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16)
        | (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

// Copies the bytes because an offset in the block need not be aligned for a 32-bit read; the value
// is in the machine's own byte order.
std::uint32_t readNative32(const SmcBlock& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

void writeNative32(SmcBlock& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }

// The driver names each temperature after its key; the key's value is the reading in m°C.
// The key list holds the temperatures only, in the driver's order, behind the count key "#KEY".
class AppleSmcHwmonTransport final : public SmcTransport {
public:
    // A key's code together with the path of the file its reading comes from.
    struct Key {
        std::uint32_t code;
        QString inputPath;
    };
    explicit AppleSmcHwmonTransport(QString root) : root_(std::move(root)) {}

    bool open() override
    {
        // The outcome of the first scan is kept, even a failed one, so a device that appears later
        // is not noticed by this object.
        if (!opened_) {
            opened_ = true;
            present_ = scan();
        }
        return present_;
    }

    SmcCallResult call(const SmcBlock& request) override
    {
        SmcCallResult result;
        if (!present_)
            return result;
        // Status 0 says only that the exchange took place; a refused key or command shows in byte
        // 40 of the reply, which otherwise stays 0.
        result.status = 0;
        result.replySize = result.reply.size();
        SmcBlock& reply = result.reply;
        const std::uint32_t code = readNative32(request, 0);
        switch (request[42]) {
        case kKeyAtIndex: {
            // Indexes start at 0 and leave out "#KEY": with 3 keys, 0 to 2 are answered and 3 is
            // not found.
            const std::uint32_t index = readNative32(request, 44);
            if (index >= keys_.size()) {
                reply[40] = kKeyNotFound;
                break;
            }
            writeNative32(reply, 0, keys_[index].code);
            break;
        }
        case kKeyInfo:
            if (code == fourCC("#KEY")) {
                // Bytes 28 to 31 carry the value's size and 32 to 35 its type code, which tell the
                // caller how to decode a later read.
                writeNative32(reply, 28, 4);
                writeNative32(reply, 32, fourCC("ui32"));
            } else if (find(code)) {
                writeNative32(reply, 28, 4);
                writeNative32(reply, 32, fourCC("flt "));
            } else {
                reply[40] = kKeyNotFound;
            }
            break;
        case kReadValue:
            if (code == fourCC("#KEY")) {
                // The count goes out highest byte first, unlike the floats below: 18 keys give 00
                // 00 00 12 in hexadecimal.
                const auto n = std::uint32_t(keys_.size());
                reply[48] = std::uint8_t(n >> 24);
                reply[49] = std::uint8_t(n >> 16);
                reply[50] = std::uint8_t(n >> 8);
                reply[51] = std::uint8_t(n);
            } else if (const Key* key = find(code)) {
                const auto milli = SysfsFiles::readInteger(key->inputPath);
                // A known key whose file gives no number is reported as failed, not as missing.
                if (!milli) {
                    reply[40] = kFailed;
                    break;
                }
                // For example, 45500 becomes 45.5, whose bits 0x42360000 are sent as 00 00 36 42.
                const float celsius = float(double(*milli) / 1000.0);
                std::uint32_t bits;
                std::memcpy(&bits, &celsius, 4);
                for (int i = 0; i < 4; ++i) // little-endian, as the controller gives floats
                    reply[48 + i] = std::uint8_t(bits >> (8 * i));
            } else {
                reply[40] = kKeyNotFound;
            }
            break;
        default:
            reply[40] = kFailed;
        }
        return result;
    }

private:
    bool scan();
    const Key* find(std::uint32_t code) const
    {
        const auto it = std::find_if(keys_.begin(), keys_.end(), [&](const Key& k) { return k.code == code; });
        return it == keys_.end() ? nullptr : &*it;
    }
    QString root_;
    bool opened_ = false;
    bool present_ = false;
    std::vector<Key> keys_;
};

// Takes the first hwmon device named "applesmc" and looks no further. Finding it is enough for
// true, even if no label gives a usable key; the count is then 0.
bool AppleSmcHwmonTransport::scan()
{
    const QString hwmon = root_ + QStringLiteral("/class/hwmon/");
    for (const QString& device : SysfsFiles::entries(hwmon, QStringLiteral("hwmon"))) {
        const QString folder = hwmon + device + u'/';
        if (SysfsFiles::readText(folder + QStringLiteral("name"), 256).value_or(QString()).trimmed()
            != QLatin1String("applesmc"))
            continue;
        std::vector<std::pair<int, Key>> found;
        for (const QString& entry : SysfsFiles::entries(folder, QStringLiteral("temp"))) {
            const auto number = SysfsFiles::numberedName(entry, u"temp", u"_label");
            if (!number)
                continue;
            // The label file's text is the key itself; anything but four characters is skipped,
            // since fourCC() reads exactly four.
            const QByteArray key = SysfsFiles::readText(folder + entry, 64).value_or(QString()).trimmed().toLatin1();
            if (key.size() != 4)
                continue;
            const QString input = folder + QStringLiteral("temp%1_input").arg(*number);
            found.push_back({number->toInt(), {fourCC(key.constData()), input}});
        }
        // Sorts by number, as text order would put temp10 before temp2; the resulting positions
        // are the indexes that call() answers to.
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& f : found)
            keys_.push_back(std::move(f.second));
        return true;
    }
    return false;
}

} // namespace

std::unique_ptr<SmcTransport> SmcTransport::applesmc(const QString& sysRoot)
{
    return std::make_unique<AppleSmcHwmonTransport>(sysRoot);
}
