/*
 * Exercises the web client against a small local HTTP server, including the helper process that
 * carries its requests. A call to get or download returns a handle and later runs a callback from
 * the event loop, so the tests keep the handle alive and spin the loop until the result arrives.
 * Dropping the handle cancels the work. The helper is watched from outside through its process id,
 * where 0 means that none is running: the tests kill it, let it idle out, hold back its start and
 * replace it with a broken program. The last tests cover which addresses are accepted.
 */
#include "Platform/Web/WebClient.h"

#include "Platform/Files/UserDefaults.h"

#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/TestWebClient.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <vector>
#include <sys/types.h>

namespace {

// Sends one GET and waits for its outcome.
std::optional<WebResponse> fetch(WebClient& client, const QUrl& url, const WebHeaders& headers = {})
{
    // The handle stays in scope during the wait because dropping it would cancel the request. An
    // empty result means that no callback came within 10 seconds, which callers check before they
    // look at the response.
    std::optional<WebResponse> out;
    auto handle = client.get(url, headers, [&](const WebResponse& r) { out = r; });
    waitUntil([&] { return out.has_value(); }, 10000);
    return out;
}

} // namespace

TEST(WebClient, AnswersAndTransportFailures)
{
    WebClient client(testWebOptions());
    LocalHttpServer server;
    using Mode = LocalHttpServer::Mode;
    // "received" says whether a complete HTTP answer came, whatever its status. Where it is false,
    // status and body must be 0 and empty, with nothing left over from a partial answer.
    struct Case {
        const char* path;
        LocalHttpServer::Answer answer;
        bool received;
        int status;
        QByteArray body;
    };
    // The two bodies sit on either side of the limit: exactly kMaxBodyBytes is delivered, and one
    // byte more fails the whole request instead of being cut short.
    const QByteArray huge(WebClient::kMaxBodyBytes + 1, 'x');
    const QByteArray justFits(WebClient::kMaxBodyBytes, 'y');
    // A 404 or 500 is still an answer and keeps its body. The cut and closed connections are
    // transport failures, even though the server was set up with status 200.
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
        const auto r = fetch(client, server.baseUrl().toString() + c.path);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->received, c.received);
        EXPECT_EQ(r->status, c.status);
        EXPECT_EQ(r->body, c.body);
        // An error text is present exactly when no answer was received, so a 500 comes without
        // one.
        EXPECT_EQ(r->error.isEmpty(), c.received);
    }
}

TEST(WebClient, SendsOnlyTheGivenHeadersAndNoRequestForAddressesThatAreNotAllowed)
{
    WebClient client(testWebOptions());
    LocalHttpServer server;
    server.setAnswer("/h", {200, "{}"});
    ASSERT_TRUE(fetch(client, server.baseUrl().toString() + "/h?x=1", {{"User-Agent", "RidgelarkClient/1.0"}}));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].target, "/h?x=1");
    EXPECT_EQ(server.requests()[0].header("user-agent"), "RidgelarkClient/1.0");

    // Each address breaks a different rule: another host over plain http, a scheme that is not a
    // web address, a local file, and a user name inside the address. The callback still has to
    // run, with a failure.
    for (const char* url : {"http://example.org/h", "ftp://127.0.0.1/h", "file:///etc/passwd", "http://user@127.0.0.1/h"}) {
        SCOPED_TRACE(url);
        const auto r = fetch(client, QUrl(url));
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->received);
    }
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(WebClient, FollowsRedirectsOnlyWithinTheScheme)
{
    WebClient client(testWebOptions());
    LocalHttpServer server;
    // The Location headers below need absolute addresses, and the server's port is known only at
    // run time.
    const QByteArray base = server.baseUrl().toString().toUtf8();
    server.setAnswer("/target", {200, "arrived"});
    server.setAnswer("/same", {302, "", "text/plain", {{"Location", base + "/target"}}});
    // This redirect changes from http to https, while the next one keeps http but names another
    // host. Both have to end as a failure, not as a 302 handed to the caller.
    server.setAnswer("/other", {302, "", "text/plain", {{"Location", "https://127.0.0.1:1/target"}}});
    server.setAnswer("/away", {302, "", "text/plain", {{"Location", "http://example.org/target"}}});

    const auto same = fetch(client, QUrl(base + "/same"));
    ASSERT_TRUE(same);
    EXPECT_TRUE(same->received);
    EXPECT_EQ(same->body, "arrived");
    for (const char* path : {"/other", "/away"}) {
        SCOPED_TRACE(path);
        const auto r = fetch(client, QUrl(base + path));
        ASSERT_TRUE(r);
        EXPECT_FALSE(r->received);
    }
}

TEST(WebClient, ADroppedHandleNeverCallsBackAndADelayedAnswerStillArrives)
{
    WebClient client(testWebOptions());
    LocalHttpServer server;
    // The 300 ms delay leaves time to drop the handle after the request has reached the server and
    // before its answer is sent.
    server.setAnswer("/slow", {200, "late", "text/plain", {}, 300});
    bool called = false;
    {
        auto handle = client.get(QUrl(server.baseUrl().toString() + "/slow"), {}, [&](const WebResponse&) { called = true; });
        // Waiting until the server has seen the request makes sure that the drop hits work in
        // flight and not a request that was never sent.
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    }
    // 500 ms goes past the delayed answer, so a callback that was still connected would have run
    // by now.
    spinEventLoop(500);
    EXPECT_FALSE(called);

    // The same client must still work after the cancelled request, and a slow answer must arrive
    // when its handle is kept.
    const auto r = fetch(client, QUrl(server.baseUrl().toString() + "/slow"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "late");
}

TEST(WebClient, AClientDestroyedWithWorkInFlightEndsItsHelperAndItsHandlesStayHarmless)
{
    LocalHttpServer server;
    server.setAnswer("/slow", {200, "late", "text/plain", {}, 300});
    bool called = false;
    // Declared outside the block so that the handle outlives the client, the reverse of the usual
    // order.
    std::unique_ptr<PendingWork> handle;
    qint64 helper = 0;
    {
        WebClient client(testWebOptions());
        handle = client.get(QUrl(server.baseUrl().toString() + "/slow"), {}, [&](const WebResponse&) { called = true; });
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
        // The id has to be taken now, since the client cannot be asked once it is gone.
        helper = client.helperProcessId();
        ASSERT_NE(helper, 0);
    }
    // Releasing the handle normally cancels through the client, which no longer exists here; it
    // must do nothing.
    handle.reset();
    spinEventLoop(500);
    EXPECT_FALSE(called);
    // A process that has ended but was not waited for keeps its entry in /proc, so this also
    // requires that the client collected its helper.
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(helper))) << "the helper outlived its client";
}

// The requests run in one helper process; these tests look at that process from outside.
namespace {

} // namespace

TEST(WebClientHelper, ConcurrentRequestsShareOneHelperAndReachTheirOwnCallers)
{
    WebClient client(testWebOptions());
    LocalHttpServer server;
    // Answers arrive in the opposite order of the requests.
    const struct {
        const char* path;
        int delayMs;
    } paths[] = {{"/a", 400}, {"/b", 200}, {"/c", 0}};
    std::map<QString, QByteArray> bodies;
    std::vector<std::unique_ptr<PendingWork>> handles;
    for (const auto& p : paths) {
        server.setAnswer(p.path, {200, QByteArray("body of ") + p.path, "text/plain", {}, p.delayMs});
        // The path is captured as a value because the callback runs after the loop has moved on.
        // emplace refuses a key that is already there, which turns a second callback for the same
        // request into a failure.
        handles.push_back(client.get(QUrl(server.baseUrl().toString() + p.path), {}, [&, path = QString(p.path)](const WebResponse& r) {
            EXPECT_TRUE(bodies.emplace(path, r.body).second) << "called twice";
        }));
    }
    // The id is there right after the calls, with no turn of the event loop in between. The same
    // id at the end shows that one process served all three.
    const qint64 helper = client.helperProcessId();
    EXPECT_NE(helper, 0);
    ASSERT_TRUE(waitUntil([&] { return bodies.size() == 3; }, 10000));
    for (const auto& p : paths)
        EXPECT_EQ(bodies[p.path], QByteArray("body of ") + p.path);
    EXPECT_EQ(client.helperProcessId(), helper);
}

TEST(WebClientHelper, ADroppedDownloadNeverCallsBackAndItsFileIsGone)
{
    WebClient client(testWebOptions());
    LocalHttpServer server;
    server.setAnswer("/file", {200, QByteArray(4096, 'f'), "application/octet-stream", {}, 300});
    QTemporaryDir dir;
    const QString path = dir.filePath("download.bin");
    bool called = false;
    // The second round uses the path whose file the first one removed, so the cancelled download
    // must leave nothing behind that blocks it.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The wait below counts to one request, and a request left from the previous round would
        // satisfy it too early.
        server.clearRequests();
        {
            // The progress and the completion callback set the same flag, so either of them
            // running after the drop is caught.
            auto handle = client.download(QUrl(server.baseUrl().toString() + "/file"), path, 1 << 20,
                                                       [&](qint64, qint64) { called = true; },
                                                       [&](const WebResponse&) { called = true; });
            // The file exists as soon as download returns, before any of the delayed body can have
            // arrived.
            EXPECT_TRUE(QFile::exists(path));
            ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
        }
        // The file has to be gone as soon as the handle is, without the event loop running. It is
        // checked again after the answer's time, in case late data creates it anew.
        EXPECT_FALSE(QFile::exists(path));
        spinEventLoop(600); // past the answer
        EXPECT_FALSE(called);
        EXPECT_FALSE(QFile::exists(path));
    }
    // The same path serves the next download.
    std::optional<WebResponse> out;
    auto handle = client.download(QUrl(server.baseUrl().toString() + "/file"), path, 1 << 20, {},
                                               [&](const WebResponse& r) { out = r; });
    ASSERT_TRUE(waitUntil([&] { return out.has_value(); }, 10000));
    EXPECT_TRUE(out->isSuccessStatus()) << out->error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(4096, 'f'));
    // Masking leaves the read rights of group and others, and neither may be set on a downloaded
    // file.
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
}

TEST(WebClientHelper, AHelperThatDiesFailsWhatIsInFlightAndTheNextRequestStartsANewOne)
{
    WebClient client(testWebOptions());
    LocalHttpServer server;
    // In this mode the server gives no answer, so the request can end early only because its
    // helper died.
    server.setAnswer("/never", {200, "", "text/plain", {}, 0, LocalHttpServer::Mode::silent});
    server.setAnswer("/ok", {200, "fine"});
    // The second round kills a helper that was itself started as a replacement, so recovery has to
    // work more than once.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        server.clearRequests();
        std::optional<WebResponse> out;
        auto handle = client.get(QUrl(server.baseUrl().toString() + "/never"), {}, [&](const WebResponse& r) { out = r; });
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
        const qint64 first = client.helperProcessId();
        // Stopping here matters for the kill that follows: with process id 0 it would signal the
        // test's whole process group.
        ASSERT_NE(first, 0);
        ::kill(pid_t(first), SIGKILL);
        ASSERT_TRUE(waitUntil([&] { return out.has_value(); }, 5000));
        EXPECT_FALSE(out->received);
        EXPECT_FALSE(out->error.isEmpty());

        const auto next = fetch(client, QUrl(server.baseUrl().toString() + "/ok"));
        ASSERT_TRUE(next);
        EXPECT_TRUE(next->isSuccessStatus()) << next->error.toStdString();
        EXPECT_EQ(next->body, "fine");
        EXPECT_NE(client.helperProcessId(), first);
    }
}

TEST(WebClientHelper, AHelperThatAnswersGarbageOrIsMissingFailsTheRequest)
{
    // This client keeps the regular helper and is used last, to show that the server itself was
    // answering all along.
    WebClient client(testWebOptions());
    LocalHttpServer server;
    server.setAnswer("/ok", {200, "fine"});
    QTemporaryDir dir;
    const QString garbage = dir.filePath("garbage-helper");
    {
        QFile script(garbage);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // A frame far longer than any message, then silence.
        script.write("#!/bin/sh\nprintf '\\377\\377\\377\\377garbage'\nexec sleep 30\n");
        // Without the execute right the script could not be started, and the case would turn into
        // a second missing helper.
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    for (const QString& helper : {garbage, dir.filePath("no-such-helper")}) {
        SCOPED_TRACE(helper.toStdString());
        WebClient::Options options = testWebOptions();
        options.helperPath = helper;
        WebClient broken(options);
        // The second request shows that one failure does not leave the client stuck. The script
        // sleeps for 30 seconds, longer than the 10 that fetch waits, so the failure has to come
        // from what it printed and not from its exit.
        for (int round = 0; round < 2; ++round) {
            const auto r = fetch(broken, QUrl(server.baseUrl().toString() + "/ok"));
            ASSERT_TRUE(r);
            EXPECT_FALSE(r->received);
            EXPECT_FALSE(r->error.isEmpty());
        }
    }
    const auto r = fetch(client, QUrl(server.baseUrl().toString() + "/ok"));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->body, "fine");
}

TEST(WebClientHelper, AnIdleHelperEndsAndRequestsSentAsItEndsAreNotLost)
{
    LocalHttpServer server;
    server.setAnswer("/ok", {200, "fine"});
    constexpr int idleMs = 150;
    WebClient client(testWebOptions(idleMs));

    auto r = fetch(client, QUrl(server.baseUrl().toString() + "/ok"));
    ASSERT_TRUE(r && r->isSuccessStatus());
    EXPECT_TRUE(waitUntil([&] { return client.helperProcessId() == 0; }, 5000)) << "the helper did not end";

    // Requests close to the moment the helper gives up: each one is answered, by the helper it
    // reached or by the next one.
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE(round);
        r = fetch(client, QUrl(server.baseUrl().toString() + "/ok"));
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->isSuccessStatus()) << r->error.toStdString();
        // The pauses run from 150 - 8 + 0 = 142 ms to 150 - 8 + 15 = 157 ms in steps of 1 ms, so
        // the requests fall just before, at and just after the idle limit.
        spinEventLoop(idleMs - 8 + round);
    }
}

// A request that announces the next one keeps the helper for it past its idle time; once that
// time has passed with nothing asked, the helper ends all the same.
TEST(WebClientHelper, AnAnnouncedRequestKeepsTheHelperAndItEndsWhenNothingCame)
{
    LocalHttpServer server;
    server.setAnswer("/ok", {200, "fine"});
    constexpr int idleMs = 150;
    WebClient client(testWebOptions(idleMs));
    WebClient::GetOptions announcing;
    // The announced time has to outlast the pauses of 5 * 150 = 750 ms below, which are five times
    // the idle limit.
    announcing.nextWithin = 3;

    std::optional<WebResponse> out;
    auto handle = client.get(QUrl(server.baseUrl().toString() + "/ok"), {}, announcing, [&](const WebResponse& r) { out = r; });
    ASSERT_TRUE(waitUntil([&] { return out.has_value(); }, 10000));
    ASSERT_TRUE(out->isSuccessStatus()) << out->error.toStdString();
    const qint64 helper = client.helperProcessId();
    ASSERT_NE(helper, 0);
    for (int round = 0; round < 2; ++round) {
        // The next refresh, well past the idle time but within the announced one.
        spinEventLoop(5 * idleMs);
        // Without the reset the wait below would end at once on the previous answer.
        out.reset();
        handle = client.get(QUrl(server.baseUrl().toString() + "/ok"), {}, announcing, [&](const WebResponse& r) { out = r; });
        ASSERT_TRUE(waitUntil([&] { return out.has_value(); }, 10000));
        EXPECT_TRUE(out->isSuccessStatus()) << out->error.toStdString();
        EXPECT_EQ(client.helperProcessId(), helper) << "round " << round << ": the helper was started again";
    }
    // Every request in the loop announced another one, so the helper may stay until the last
    // announcement runs out; the wait allows for that on top of the idle time.
    EXPECT_TRUE(waitUntil([&] { return client.helperProcessId() == 0; }, 10000)) << "the helper stayed with nothing due";
}

// While a hold lives no helper starts: what is asked meanwhile waits, and goes out (less what was
// cancelled) once the last hold has gone, with the stay it announced; a request made just after,
// before the waiting ones went, is not lost. A helper that runs serves requests through a hold.
TEST(WebClientHelper, RequestsWaitForAHeldStartAndGoOutOnceTheLastHoldHasGone)
{
    LocalHttpServer server;
    for (const char* path : {"/a", "/b", "/c", "/d"})
        server.setAnswer(path, {200, QByteArray("body of ") + path});
    constexpr int idleMs = 150;
    WebClient client(testWebOptions(idleMs));
    WebClient::GetOptions announcing;
    announcing.nextWithin = 3;
    std::map<QString, QByteArray> bodies;
    auto ask = [&](const char* path, const WebClient::GetOptions& options = {}) {
        return client.get(QUrl(server.baseUrl().toString() + path), {}, options, [&, path = QString(path)](const WebResponse& r) {
            EXPECT_TRUE(r.isSuccessStatus()) << r.error.toStdString();
            EXPECT_TRUE(bodies.emplace(path, r.body).second) << "called twice";
        });
    };

    // Two holds at once show that they are counted: releasing the first must not start anything.
    auto hold = client.holdStarts();
    auto second = client.holdStarts();
    auto a = ask("/a");
    auto b = ask("/b");
    auto c = ask("/c", announcing);
    // Cancelled while it waits, so /b must not reach the server at all; the list of targets at the
    // end confirms it.
    b.reset();
    // Long enough for a wrongly started helper to show itself and to send its requests.
    spinEventLoop(300);
    EXPECT_EQ(client.helperProcessId(), 0);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(bodies.empty());
    hold.reset();
    spinEventLoop(100);
    EXPECT_EQ(client.helperProcessId(), 0) << "started while a hold was still kept";

    second.reset();
    // No event loop turn lies between the release of the last hold and this request, so it arrives
    // while /a and /c may still be waiting.
    auto d = ask("/d");
    ASSERT_TRUE(waitUntil([&] { return bodies.size() == 3; }, 10000));
    EXPECT_EQ(bodies["/a"], "body of /a");
    EXPECT_EQ(bodies["/c"], "body of /c");
    EXPECT_EQ(bodies["/d"], "body of /d");
    // Gives a request that should not have been sent, such as /b, time to show up before the
    // targets are compared.
    spinEventLoop(100);
    QStringList targets;
    for (const auto& request : server.requests())
        targets << QString::fromLatin1(request.target);
    // The order in which the requests reach the server is not part of the promise, only which ones
    // do.
    targets.sort();
    EXPECT_EQ(targets, QStringList({"/a", "/c", "/d"}));

    // The stay /c announced reached the helper that started later.
    const qint64 helper = client.helperProcessId();
    ASSERT_NE(helper, 0);
    // 750 ms is far beyond the idle limit. /d announced nothing, and it must not take away the
    // stay that /c asked for.
    spinEventLoop(5 * idleMs);
    EXPECT_EQ(client.helperProcessId(), helper) << "the announced stay was lost";

    hold = client.holdStarts();
    // The callback reports a path that is already in the map as a double call, so the map is
    // emptied before /a is asked for again.
    bodies.clear();
    a = ask("/a");
    EXPECT_TRUE(waitUntil([&] { return bodies.size() == 1; }, 10000)) << "a running helper waited for the hold";
    EXPECT_EQ(client.helperProcessId(), helper);
}

TEST(WebClientHelper, HeadersNeverAppearOnTheHelpersCommandLine)
{
    WebClient client(testWebOptions());
    LocalHttpServer server;
    // The delay keeps the request in flight, and with it the helper, while its command line is
    // read.
    server.setAnswer("/private", {200, "ok", "text/plain", {}, 300});
    std::optional<WebResponse> out;
    // The query and the header both contain the word "secret", so one search of the command line
    // covers the two.
    auto handle = client.get(QUrl(server.baseUrl().toString() + "/private?key=query-secret"),
                                          {{"Authorization", "Bearer header-secret"}}, [&](const WebResponse& r) { out = r; });
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(server.requests().first().header("authorization"), "Bearer header-secret");
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(client.helperProcessId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QByteArray text = cmdline.readAll();
    // An empty text would pass the next check without proving anything, and the command line of a
    // process that has ended reads as empty.
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains("secret")) << text.toStdString();
    ASSERT_TRUE(waitUntil([&] { return out.has_value(); }, 10000));
    EXPECT_EQ(out->body, "ok");
}

TEST(WebEndpoint, BaseAddressesComeFromTheSettingAndMustBeHttpsOrLoopback)
{
    ScopedDefaults defaults;
    struct Case {
        const char* setting; // nullptr: not set
        QString expected;    // empty: refused
    };
    const Case cases[] = {
        {nullptr, "https://built.example"},
        {"", "https://built.example"},
        {"https://mirror.example/api/", "https://mirror.example/api"},
        {"http://127.0.0.1:8080", "http://127.0.0.1:8080"},
        {"http://[::1]:9", "http://[::1]:9"},
        {"http://127.8.0.1", "http://127.8.0.1"},
        {"http://[::ffff:127.0.0.1]", "http://[::ffff:127.0.0.1]"},
        {"http://128.0.0.1", ""},
        {"http://[::2]", ""},
        {"http://localhost:9", "http://localhost:9"},
        {"http://mirror.example", ""},
        {"https://mirror.example/?key=1", ""},
        {"https://user:pw@mirror.example", ""},
        {"ftp://mirror.example", ""},
        {"not a url", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting ? c.setting : "(unset)");
        // All rows share one set of defaults, so the unset case has to remove the key instead of
        // relying on it being absent.
        if (c.setting)
            defaults.defaults().setString("ridgelark.endpoint.demo", c.setting);
        else
            defaults.defaults().removeObject("ridgelark.endpoint.demo");
        EXPECT_EQ(WebEndpoint::base(&defaults.defaults(), "demo", "https://built.example").toString(), c.expected);
    }
    EXPECT_EQ(WebEndpoint::settingsKey("forecast"), "ridgelark.endpoint.forecast");
}

// The tests' web client reaches this machine only: a request for another host (the address a
// store has built in, a picture another program names) fails without a helper started, and the
// test that made it fails too. Loopback addresses, however spelt, go out.
TEST(WebClient, TheTestsClientFailsEveryRequestThatWouldLeaveTheMachine)
{
    struct Case {
        const char* url;
        bool anyWebAddress;
        bool leaves;
    };
    // The loopback rows are let out and then fail as ordinary connections, with nothing expected
    // to answer on that port. That is why no row expects an answer, and the count of reported test
    // failures is what tells the two groups apart.
    const Case cases[] = {
        {"https://api.open-meteo.com/v1/forecast", false, true},
        {"https://example.org/cover.png", true, true},
        {"http://10.0.0.1/cover.png", true, true},
        {"http://127.0.0.1:9/missing", false, false},
        {"http://127.8.0.1:9/missing", false, false},
        {"http://localhost:9/missing", false, false},
        {"http://[::1]:9/missing", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // A new client for each row, so that isStarted speaks about this request alone.
        WebClient client(testWebOptions());
        std::optional<WebResponse> out;
        ::testing::TestPartResultArray failures;
        {
            // Collects the failure that the client reports, which would otherwise fail this test
            // too. It has to go out of scope before the checks below, or their own failures would
            // be swallowed as well.
            const ::testing::ScopedFakeTestPartResultReporter intercept(
                ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
            WebClient::GetOptions options;
            options.anyWebAddress = c.anyWebAddress;
            auto handle = client.get(QUrl(QString::fromLatin1(c.url)), {}, options, [&](const WebResponse& r) { out = r; });
            ASSERT_TRUE(waitUntil([&] { return out.has_value(); }, 10000));
        }
        EXPECT_EQ(failures.size(), c.leaves ? 1 : 0);
        if (c.leaves) {
            // The report has to name the address, so that whoever sees a failing test can find the
            // request that caused it.
            EXPECT_NE(std::string(failures.GetTestPartResult(0).message()).find(c.url), std::string::npos);
            EXPECT_FALSE(client.isStarted());
        }
        EXPECT_FALSE(out->received);
    }
}
