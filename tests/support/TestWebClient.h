#pragma once
// Web clients that start the helper built for the tests (the program's own looks beside itself).
#include "Platform/Web/WebClient.h"

#include <memory>

inline WebClient::Options testWebOptions(int helperIdleQuitMs = 0)
{
    return {QStringLiteral(RIDGELARK_FETCH_HELPER), helperIdleQuitMs};
}

inline std::shared_ptr<WebClient> makeTestWebClient()
{
    return std::make_shared<WebClient>(testWebOptions());
}
