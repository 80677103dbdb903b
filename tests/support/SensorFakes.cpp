#include "support/SensorFakes.h"

#include <cstring>

namespace {
std::uint32_t get32(const SmcBlock& b, std::size_t at)
{
    std::uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
void put32(SmcBlock& b, std::size_t at, std::uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
QString keyName(std::uint32_t code)
{
    QString s;
    for (int shift = 24; shift >= 0; shift -= 8)
        s += QChar(char(code >> shift));
    return s;
}
std::uint32_t code(const QByteArray& four)
{
    std::uint32_t c = 0;
    for (char ch : four)
        c = (c << 8) | std::uint8_t(ch);
    return c;
}
} // namespace

QByteArray FakeSmc::floatBytes(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char(bits >> (8 * i));
    return b;
}

void FakeSmc::addFloat(const QString& key, float celsius)
{
    order.push_back(key);
    keys[key] = Key{4, "flt ", 0, floatBytes(celsius), false};
}

int FakeSmc::count(std::uint8_t command) const
{
    int n = 0;
    for (const SmcBlock& b : requests)
        n += b[42] == command;
    return n;
}

SmcCallResult FakeSmcTransport::call(const SmcBlock& request)
{
    FakeSmc& smc = *smc_;
    smc.requests.push_back(request);
    SmcCallResult r;
    r.status = smc.status;
    r.replySize = smc.replySize;
    const QString key = keyName(get32(request, 0));
    auto missing = [&] { r.reply[40] = 0x84; };
    const FakeSmc::Key* entry = nullptr;
    FakeSmc::Key countKey{4, "ui32", 0, {}, false};
    if (auto it = smc.keys.find(key); it != smc.keys.end()) {
        entry = &it->second;
    } else if (key == QLatin1String("#KEY")) {
        const std::uint32_t n = smc.keyCount.value_or(std::uint32_t(smc.order.size()));
        countKey.value = QByteArray(1, char(n >> 24)) + char(n >> 16) + char(n >> 8) + char(n);
        entry = &countKey;
    }
    switch (request[42]) {
    case 8: {
        const std::uint32_t index = get32(request, 44);
        if (index < smc.order.size())
            put32(r.reply, 0, code(smc.order[index].toLatin1()));
        else
            missing();
        break;
    }
    case 9:
        if (!entry) {
            missing();
            break;
        }
        put32(r.reply, 28, entry->dataSize);
        put32(r.reply, 32, code(entry->type));
        r.reply[36] = entry->attributes;
        break;
    case 5:
        if (!entry || entry->valueFails) {
            missing();
            break;
        }
        for (int i = 0; i < entry->value.size() && i < 32; ++i)
            r.reply[48 + i] = std::uint8_t(entry->value[i]);
        break;
    default:
        missing();
    }
    if (smc.resultByte)
        r.reply[40] = smc.resultByte;
    return r;
}

QString fixtureRoot(const QString& facility, const QString& machine)
{
    return QStringLiteral(RIDGELARK_SOURCE_DIR "/tests/fixtures/") + facility + u'/' + machine;
}
