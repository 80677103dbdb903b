#pragma once
// Web clients that start the helper built for the tests (the program's own looks beside itself).
// They reach the machine itself only: a request for any other host fails, and so does the test
// that made it, so a store left on its built-in address cannot fetch from the network.
#include "Platform/Web/WebClient.h"
#include "support/FakeLauncher.h"

#include <QHostAddress>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

inline bool isLoopbackHost(const QUrl& url)
{
    const QString host = url.host();
    return host == QLatin1String("localhost") || QHostAddress(host).isLoopback();
}

inline WebClient::Options testWebOptions(int helperIdleQuitMs = 0)
{
    return {QStringLiteral(RIDGELARK_FETCH_HELPER), helperIdleQuitMs, [](const QUrl& url) {
                if (isLoopbackHost(url))
                    return true;
                ADD_FAILURE() << "a web request left the machine: " << url.toString().toStdString();
                return false;
            }, processLauncher()};
}

inline std::shared_ptr<WebClient> makeTestWebClient()
{
    return std::make_shared<WebClient>(testWebOptions());
}
