// Place search answers: any body decodes to hits or to a reason, never both.
#include "FuzzSupport.h"
#include "Services/Online/WeatherStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebResponse response;
    response.received = true;
    response.status = 200;
    response.body = fuzzBytes(data, size);
    QString error;
    const QList<WeatherStore::SearchResult> hits = WeatherStore::decodeGeocoding(response, &error);
    FUZZ_CHECK(hits.isEmpty() || error.isEmpty());
    return 0;
}
