/*
 * Runs real requests from the shared client against an HTTP server on the loopback address and
 * compares what the callback receives with what the server was told to answer. Each test sets its
 * answers first, then fetches and waits in the event loop. Refusals and broken transfers are
 * expected to reach the callback too, as a response that was not received. The last test needs no
 * server: it checks how a configured base address is accepted or refused.
 */
#include "Platform/WebClient.h"

#include "Platform/UserDefaults.h"

#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"

#include <gtest/gtest.h>
#include <optional>

namespace {

// Sends one GET and waits for its outcome.
std::optional<WebResponse> fetch(const QUrl& url, const WebHeaders& headers = {})
{
    // Declared before the handle, so it is destroyed after it. An empty result means that no
    // callback came before the wait ran out, which is why callers assert it before reading the
    // response.
    std::optional<WebResponse> out;
    auto handle = WebClient::shared().get(url, headers, [&](const WebResponse& r) { out = r; });
    waitUntil([&] { return out.has_value(); }, 10000);
    return out;
}

} // namespace

TEST(WebClient, AnswersAndTransportFailures)
{
    LocalHttpServer server;
    using Mode = LocalHttpServer::Mode;
    struct Case {
        const char* path;
        LocalHttpServer::Answer answer;
        bool received;
        int status;
        QByteArray body;
    };
    const QByteArray huge(WebClient::kMaxBodyBytes + 1, 'x');
    const QByteArray justFits(WebClient::kMaxBodyBytes, 'y');
    // The status code does not decide whether an answer counts as received: 404 and 500 do, with
    // their bodies. A body of exactly kMaxBodyBytes passes, while one byte more loses the whole
    // answer, leaving status 0 and no partial body.
    const Case cases[] = {
        {"/ok", {200, R"({"a":1})"}, true, 200, R"({"a":1})"},
        {"/error", {500, "oops"}, true, 500, "oops"},
        {"/missing", {404, ""}, true, 404, ""},
        {"/fits", {200, justFits}, true, 200, justFits},
        {"/huge", {200, huge}, false, 0, ""},
        {"/cut", {200, QByteArray(4000, 'c'), "application/json", {}, 0, Mode::cutBody}, false, 0, ""},
        {"/closed", {200, "", "application/json", {}, 0, Mode::closeOnly}, false, 0, ""},
    };
    for (const Case& c : cases)
        server.setAnswer(c.path, c.answer);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = fetch(server.baseUrl().toString() + c.path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->received, c.received);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->body, c.body);
        // The error text is empty exactly when an answer was received, so a 500 has none.
        EXPECT_EQ(r->error.isEmpty(), c.received);
    }
}

TEST(WebClient, SendsOnlyTheGivenHeadersAndNoRequestForAddressesThatAreNotAllowed)
{
    LocalHttpServer server;
    server.setAnswer("/h", {200, "{}"});
    ASSERT_TRUE(fetch(server.baseUrl().toString() + "/h?x=1", {{"User-Agent", "RidgelarkClient/1.0"}}));
    // Must hold before the first request is indexed below.
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target, "/h?x=1");
    EXPECT_EQ(server.requests()[0].header("user-agent"), "RidgelarkClient/1.0");

    for (const char* url : {"http://example.org/h", "ftp://127.0.0.1/h", "file:///etc/passwd", "http://user@127.0.0.1/h"}) {
        SCOPED_TRACE(url);
        const auto r = fetch(QUrl(url));
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->received);
    }
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(WebClient, FollowsRedirectsOnlyWithinTheScheme)
{
    LocalHttpServer server;
    const QByteArray base = server.baseUrl().toString().toUtf8();
    server.setAnswer("/target", {200, "arrived"});
    server.setAnswer("/same", {302, "", "text/plain", {{"Location", base + "/target"}}});
    server.setAnswer("/other", {302, "", "text/plain", {{"Location", "https://127.0.0.1:1/target"}}});
    // Keeps the http scheme but leaves the loopback host, so an unchanged scheme alone is not
    // enough.
    server.setAnswer("/away", {302, "", "text/plain", {{"Location", "http://example.org/target"}}});

    const auto same = fetch(QUrl(base + "/same"));
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->received);
    EXPECT_EQ(same->body, "arrived");
    for (const char* path : {"/other", "/away"}) {
        SCOPED_TRACE(path);
        const auto r = fetch(QUrl(base + path));
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->received);
    }
}

TEST(WebClient, ADroppedHandleNeverCallsBackAndADelayedAnswerStillArrives)
{
    LocalHttpServer server;
    server.setAnswer("/slow", {200, "late", "text/plain", {}, 300});
    // Lives outside the block, so a late callback would still write to a valid variable.
    bool called = false;
    {
        auto handle = WebClient::shared().get(QUrl(server.baseUrl().toString() + "/slow"), {}, [&](const WebResponse&) { called = true; });
        // The handle may go only once the server has the request; otherwise the drop could come
        // before anything was sent.
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    }
    // Outlasts the 300 of the delayed answer, giving a stray callback time to show itself.
    spinEventLoop(500);
    EXPECT_FALSE(called);

    const auto r = fetch(QUrl(server.baseUrl().toString() + "/slow"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "late");
}

TEST(WebEndpoint, BaseAddressesComeFromTheSettingAndMustBeHttpsOrLoopback)
{
    ScopedDefaults defaults;
    struct Case {
        const char* setting; // nullptr: not set
        QString expected;    // empty: refused
    };
    // An unset and an empty setting both yield the built-in address. A setting that is present but
    // unacceptable yields an empty address instead of falling back to the built-in one. An
    // accepted address loses its trailing slash.
    const Case cases[] = {
        {nullptr, "https://built.example"},
        {"", "https://built.example"},
        {"https://mirror.example/api/", "https://mirror.example/api"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://[::1]:9", "http://[::1]:9"},
        {"http://localhost:9", "http://localhost:9"},
        {"http://mirror.example", ""},
        {"https://mirror.example/?key=1", ""},
        {"https://user:pw@mirror.example", ""},
        {"ftp://mirror.example", ""},
        {"not a url", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        // The defaults are shared by all rows, so the unset case removes the key rather than
        // relying on being first.
        if (c.setting)
            defaults.defaults().setString("ridgelark.endpoint.demo", c.setting);
        else
            defaults.defaults().removeObject("ridgelark.endpoint.demo");
        EXPECT_EQ(WebEndpoint::base(&defaults.defaults(), "demo", "https://built.example").toString(), c.expected);
    }
    EXPECT_EQ(WebEndpoint::settingsKey("forecast"), "ridgelark.endpoint.forecast");
}
