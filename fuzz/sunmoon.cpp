// Sunrise and sunset answers decode or fail without harm.
#include "FuzzSupport.h"
#include "Services/Online/SunMoonStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WebResponse response;
    response.received = true;
    response.status = 200;
    response.body = fuzzBytes(data, size);
    (void)SunMoonStore::decode(response, QTimeZone::utc());
    return 0;
}
