/*
 * Checks the three steps of watching a repository's latest workflow run: building the request
 * address, reading the answer into a state, and limiting how often poll() asks. The first two are
 * tested as plain functions on text. The last runs a poller against a local server with a clock
 * moved by hand, where poll() returns whether a request was started and the callback receives the
 * run later.
 */
#include "Services/Online/GitHubRunPoller.h"

#include "support/LocalHttpServer.h"
#include "support/TestEnvironment.h"
#include "support/TestWebClient.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using PollRun = GitHubRunPoller::Run;
using State = GitHubRunPoller::State;

TEST(GitHubRunPoller, RepositoriesAreCheckedAndEncoded)
{
    const QUrl base("https://code.example");
    // Dots are fine inside a name, even "...x"; only the names "." and ".." are refused below,
    // because they are steps in a path. An underscore is accepted in the repository's name but not
    // in the owner's.
    const std::pair<const char*, const char*> accepted[] = {
        {"octo/hello", "https://code.example/repos/octo/hello/actions/runs?per_page=1"},
        {"my-org/repo.name_2", "https://code.example/repos/my-org/repo.name_2/actions/runs?per_page=1"},
        {"a/...x", "https://code.example/repos/a/...x/actions/runs?per_page=1"},
    };
    for (const auto& [repo, url] : accepted)
        EXPECT_EQ(GitHubRunPoller::requestUrl(base, repo).toString(QUrl::FullyEncoded), url) << repo;
    for (const char* repo : {"", "norepo", "octo/", "/hello", "octo/hello/extra", "octo/..", "octo/.", "oc to/x",
                             "octo/hello?x=1", "octo/hello#f", "o_ct/x", "octo/h%2Fx", "../../x", "octo/hello\n", "\u00f6cto/x", "octo/h\u00e9"}) {
        EXPECT_FALSE(GitHubRunPoller::isValidRepository(repo)) << repo;
        // A refused name gives an empty address instead of an escaped one, so nothing can be
        // requested for it.
        EXPECT_TRUE(GitHubRunPoller::requestUrl(base, repo).isEmpty()) << repo;
    }
}

TEST(GitHubRunPoller, AnswersMapToStates)
{
    const auto fixture = GitHubRunPoller::decode(LocalHttpServer::fixture("web/github/runs-completed-success.json"));
    ASSERT_TRUE(fixture);
    EXPECT_EQ(*fixture, (PollRun{"completed", "success", "Fix the parser's handling of empty lines\n\nLonger body text"}));
    EXPECT_EQ(fixture->state(), State::success);

    struct Case {
        QByteArray body;
        std::optional<State> state;
    };
    // The status decides first: anything but "completed", or no status at all, is in progress even
    // with a "success" conclusion. A completed run succeeds only with "success", so null and
    // "cancelled" count as failed. A missing commit does not matter.
    const Case cases[] = {
        {R"({"workflow_runs":[{"status":"queued","conclusion":null}]})", State::inProgress},
        {R"({"workflow_runs":[{"status":"in_progress"}]})", State::inProgress},
        {R"({"workflow_runs":[{"conclusion":"success"}]})", State::inProgress},
        {R"({"workflow_runs":[{"status":"completed","conclusion":"failure"}]})", State::failed},
        {R"({"workflow_runs":[{"status":"completed","conclusion":null}]})", State::failed},
        {R"({"workflow_runs":[{"status":"completed","conclusion":"cancelled"}]})", State::failed},
        {R"({"workflow_runs":[{"status":"completed","conclusion":"success","head_commit":null}]})", State::success},
        {R"({"workflow_runs":[]})", std::nullopt},
        {R"({"message":"Not Found"})", std::nullopt},
        {R"({"workflow_runs":[1]})", std::nullopt},
        {R"([{"status":"completed"}])", std::nullopt},
        {"not json", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto run = GitHubRunPoller::decode(c.body);
        EXPECT_EQ(run ? std::optional<State>(run->state()) : std::nullopt, c.state) << c.body.constData();
    }
    // The name is the last part that is not empty, so a trailing slash is skipped; with no such
    // part it is "Repo".
    const std::pair<const char*, const char*> names[] = {{"octo/hello", "hello"}, {"octo/hello/", "hello"}, {"", "Repo"}, {"plain", "plain"}, {"//", "Repo"}};
    for (const auto& [repo, name] : names)
        EXPECT_EQ(GitHubRunPoller::displayName(repo), name) << repo;
}

TEST(GitHubRunPoller, AsksAtMostOncePerMinutePerRepositoryAndDropsLateAnswers)
{
    ScopedDefaults defaults;
    LocalHttpServer server;
    server.useFor("github", defaults);
    server.setFixture("/repos/octo/hello/actions/runs", "web/github/runs-completed-success.json");
    // This answer is held back so that another request can overtake it.
    server.setAnswer("/repos/octo/slow/actions/runs", {200, R"({"workflow_runs":[{"status":"queued"}]})", "application/json", {}, 300});
    QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    WebClient web{testWebOptions()};
    GitHubRunPoller poller(&defaults.defaults(), &web, [&] { return now; });
    std::vector<PollRun> applied;
    auto apply = [&](PollRun run) { applied.push_back(run); };

    EXPECT_FALSE(poller.poll("octo", apply));
    EXPECT_TRUE(poller.poll("octo/hello", apply));
    EXPECT_FALSE(poller.poll("octo/hello", apply)); // the tick right after appearing
    ASSERT_TRUE(waitUntil([&] { return applied.size() == 1; }));
    EXPECT_EQ(server.requests()[0].header("user-agent"), "RidgelarkClient/1.0");
    // At 59 seconds the poll is still refused, and at exactly 60 it goes through.
    now = now.addSecs(59);
    EXPECT_FALSE(poller.poll("octo/hello", apply));
    now = now.addSecs(1);
    EXPECT_TRUE(poller.poll("octo/hello", apply));
    ASSERT_TRUE(waitUntil([&] { return applied.size() == 2; }));

    // A slow answer is superseded by a newer repository's request and never applied.
    EXPECT_TRUE(poller.poll("octo/slow", apply));
    // The slow request must have reached the server before it is superseded, so that an answer
    // really is on its way.
    ASSERT_TRUE(waitUntil([&] { return server.requestCount("/repos/octo/slow/actions/runs") == 1; }));
    // Accepted although this repository was asked at the same clock time: the poll for another one
    // in between ended its wait.
    EXPECT_TRUE(poller.poll("octo/hello", apply));
    ASSERT_TRUE(waitUntil([&] { return applied.size() == 3; }));
    // Runs past the delay of the slow answer, so a late call of the callback would show up in the
    // count.
    spinEventLoop(400);
    EXPECT_EQ(applied.size(), 3u);
    EXPECT_EQ(applied.back().state(), State::success);
    // Three requests for one repository and one for the slow one; the refused polls sent nothing.
    EXPECT_EQ(server.requests().size(), 4);
}
