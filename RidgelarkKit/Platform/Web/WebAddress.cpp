/*
 * Decides from the text of an address whether it may be requested, with no name lookup. Both
 * public checks rest on hasAllowedOrigin, which accepts https for a host and asks isLoopbackHost
 * before it accepts plain http.
 */
#include "Platform/Web/WebAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>

namespace {

bool hasAllowedOrigin(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https"))
        return true;
    return scheme == QLatin1String("http") && WebEndpoint::isLoopbackHost(url.host());
}

} // namespace

bool WebEndpoint::isLoopbackHost(const QString& host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    QByteArray text = host.toLatin1();
    // "[::1]" becomes "::1", since inet_pton takes no brackets.
    if (text.startsWith('[') && text.endsWith(']'))
        text = text.mid(1, text.size() - 2);
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0)
        return true;
    static const unsigned char mappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(v6.s6_addr, mappedPrefix, sizeof mappedPrefix) == 0 && v6.s6_addr[12] == 127;
}

bool WebEndpoint::isAllowedBase(const QUrl& url)
{
    return hasAllowedOrigin(url) && !url.hasQuery() && !url.hasFragment();
}

bool WebEndpoint::isAllowedTarget(const QUrl& url)
{
    return hasAllowedOrigin(url);
}
