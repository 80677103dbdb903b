// theme.json: a decoded theme encodes (its components are finite) and decodes back to itself.
#include "FuzzSupport.h"
#include "Theme/Theme.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<Theme> theme = Theme::decode(fuzzBytes(data, size));
    if (!theme)
        return 0;
    const std::optional<QByteArray> written = theme->encode();
    FUZZ_CHECK(written.has_value());
    const std::optional<Theme> again = Theme::decode(*written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *theme);
    FUZZ_CHECK(again->encode() == written);
    return 0;
}
