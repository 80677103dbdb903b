// shelf.json: a decoded shelf encodes and decodes back to the same entries.
#include "FuzzSupport.h"
#include "Services/Desktop/ShelfStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<QList<ShelfItem>> items = ShelfStore::decode(fuzzBytes(data, size));
    if (!items)
        return 0;
    const QByteArray written = ShelfStore::encode(*items);
    const std::optional<QList<ShelfItem>> again = ShelfStore::decode(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *items);
    FUZZ_CHECK(ShelfStore::encode(*again) == written);
    return 0;
}
