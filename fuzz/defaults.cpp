// defaults.json: typed values and the entries kept undecoded both survive a rewrite: decoding what
// the writer wrote gives the same values of the same types and the same undecoded entries.
#include "FuzzSupport.h"
#include "Platform/Files/UserDefaults.h"

namespace {

// QVariant's equality converts between types; the store must keep them apart.
bool sameTyped(const QVariant& a, const QVariant& b)
{
    if (a.typeId() != b.typeId())
        return false;
    switch (a.typeId()) {
    case QMetaType::QVariantList: {
        const QVariantList x = a.toList(), y = b.toList();
        if (x.size() != y.size())
            return false;
        for (qsizetype i = 0; i < x.size(); ++i)
            if (!sameTyped(x[i], y[i]))
                return false;
        return true;
    }
    case QMetaType::QVariantMap: {
        const QVariantMap x = a.toMap(), y = b.toMap();
        if (x.keys() != y.keys())
            return false;
        for (auto it = x.begin(); it != x.end(); ++it)
            if (!sameTyped(it.value(), y.value(it.key())))
                return false;
        return true;
    }
    default: return a == b;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<UserDefaults::Contents> contents = UserDefaults::decodeFile(fuzzBytes(data, size));
    if (!contents)
        return 0;
    const QByteArray written = UserDefaults::encodeFile(*contents);
    const std::optional<UserDefaults::Contents> again = UserDefaults::decodeFile(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->undecoded == contents->undecoded);
    FUZZ_CHECK(sameTyped(QVariant(again->values), QVariant(contents->values)));
    FUZZ_CHECK(UserDefaults::encodeFile(*again) == written);
    return 0;
}
