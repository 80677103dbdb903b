/*
 * Fetches covers from a local HTTP server through the system ArtworkFetcher and checks what the
 * callback gets: the bytes, or no value when the cover is too large or missing. Answers arrive
 * through the event loop, so each test has to keep it running while it waits.
 */
#include "Platform/Media/ArtworkFetcher.h"

#include "support/LocalHttpServer.h"
#include "support/TestWebClient.h"

#include <gtest/gtest.h>

namespace {

struct Outcome {
    bool called = false;
    std::optional<QByteArray> bytes;
};

} // namespace

TEST(ArtworkFetcherWeb, CoversUpToTheirOwnCapAreReadOthersReadAsNothing)
{
    LocalHttpServer server;
    const QByteArray large(3 * 1024 * 1024, 'p'); // beyond the 2 MB of API answers
    server.setAnswer("/large.jpg", {200, large, "image/jpeg"});
    // One byte past the cap is the smallest body that must be refused.
    server.setAnswer("/huge.jpg", {200, QByteArray(ArtworkFetcher::kMaxBytes + 1, 'h'), "image/jpeg"});
    server.setAnswer("/missing.jpg", {404, "no"});
    server.setAnswer("/moved.jpg", {302, "", "text/plain", {{"Location", "/large.jpg"}}});
    const struct {
        const char* path;
        std::optional<QByteArray> expected;
    } cases[] = {
        {"/large.jpg", large},
        {"/moved.jpg", large},
        {"/huge.jpg", std::nullopt},
        {"/missing.jpg", std::nullopt},
    };
    auto fetcher = ArtworkFetcher::system(makeTestWebClient());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Outcome out;
        fetcher->fetch(QUrl(server.baseUrl().toString() + c.path), [&](std::optional<QByteArray> bytes) {
            // Fails if the same fetch calls back twice.
            EXPECT_FALSE(out.called);
            out = {true, std::move(bytes)};
        });
        ASSERT_TRUE(waitUntil([&] { return out.called; }, 10000));
        EXPECT_EQ(out.bytes.has_value(), c.expected.has_value());
        if (out.bytes && c.expected) {
            // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes of bytes.
            EXPECT_TRUE(*out.bytes == *c.expected);
        }
    }
}

TEST(ArtworkFetcherWeb, AFetcherDestroyedBeforeTheAnswerNeverCallsBack)
{
    LocalHttpServer server;
    server.setAnswer("/slow.jpg", {200, "picture", "image/jpeg", {}, 300});
    bool called = false;
    {
        auto fetcher = ArtworkFetcher::system(makeTestWebClient());
        fetcher->fetch(QUrl(server.baseUrl().toString() + "/slow.jpg"), [&](std::optional<QByteArray>) { called = true; });
        // The request must have reached the server before the block ends and destroys the fetcher,
        // or no answer would be under way.
        ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    }
    spinEventLoop(500);
    EXPECT_FALSE(called);
}
