// grid.json: any bytes either fail to decode or give a layout that the writer writes and the
// reader reads back as the same layout, and whose text is stable from then on.
#include "FuzzSupport.h"
#include "Widgets/Grid/GridLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::optional<GridLayout> layout = GridLayout::fromJson(fuzzBytes(data, size));
    if (!layout)
        return 0;
    const QByteArray written = layout->toJson();
    const std::optional<GridLayout> again = GridLayout::fromJson(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *layout);
    FUZZ_CHECK(again->toJson() == written);
    return 0;
}
