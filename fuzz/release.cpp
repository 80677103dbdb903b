// The update's release answer: it reads to a release, or fails with a reason.
#include "FuzzSupport.h"
#include "Services/Core/UpdateService.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QString error;
    bool parseFailure = false;
    const std::optional<UpdateService::Release> release =
        UpdateService::parseRelease(fuzzBytes(data, size), &error, &parseFailure);
    FUZZ_CHECK(release.has_value() || !error.isEmpty());
    if (release)
        FUZZ_CHECK(release->tag == UpdateService::trimTag(release->tag));
    return 0;
}
