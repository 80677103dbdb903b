#pragma once
// Which web addresses may be requested at all. Shared by the program and its fetch helper
// (helpers/fetch), which applies the same rule to every redirect; needs nothing beyond Qt Core.
#include <QUrl>

namespace WebEndpoint {
// https with a host, or http with a loopback host (127.0.0.0/8, ::1, "localhost"); no user
// information, query or fragment.
bool isAllowedBase(const QUrl& url);
// Whether `url` may be requested at all: an allowed scheme and host as above (any path or query).
bool isAllowedTarget(const QUrl& url);
// Whether `host` names this machine: "localhost", 127.0.0.0/8, ::1 or ::ffff:127.0.0.0/104.
bool isLoopbackHost(const QString& host);
}
