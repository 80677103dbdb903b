// Weather answers and the saved place: a forecast answer decodes or fails without harm, and a
// place that decodes encodes and decodes back to the same place.
#include "FuzzSupport.h"
#include "Services/Online/WeatherStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzzBytes(data, size);
    WebResponse response;
    response.received = true;
    response.status = 200;
    response.body = bytes;
    (void)WeatherStore::decodeForecast(response);

    const std::optional<WeatherStore::Place> place = WeatherStore::decodePlace(bytes);
    if (!place)
        return 0;
    const QByteArray written = WeatherStore::encodePlace(*place);
    const std::optional<WeatherStore::Place> again = WeatherStore::decodePlace(written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(WeatherStore::encodePlace(*again) == written);
    return 0;
}
