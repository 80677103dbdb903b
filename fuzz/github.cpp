// Workflow run answers decode or fail without harm, and a decoded run has a state.
#include "FuzzSupport.h"
#include "Services/Online/GitHubRunPoller.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (const std::optional<GitHubRunPoller::Run> run = GitHubRunPoller::decode(fuzzBytes(data, size)))
        (void)run->state();
    return 0;
}
