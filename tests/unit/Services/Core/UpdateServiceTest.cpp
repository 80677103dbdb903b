/*
 * Exercises the updater from version comparison to a finished install, with a local HTTP server,
 * real archives and real folders on disk. The rules for tags, release JSON and settings are tested
 * on their own; the check tests build on CheckFixture, and the install tests on InstallFixture,
 * which publishes a signed release, runs the check and then the download, and leaves the folders
 * to be compared. Relaunches are recorded by a fake, and renames and removals pass through
 * TestFileSteps, so a test can stop or disturb an update at a chosen step. A test has to finish
 * its changes to the fixture's config before checkAndInstall builds the service from it. Packed
 * releases are made once and shared through ReleaseShelf, whose key signs them.
 */
#include "Services/Core/UpdateService.h"
#include "Platform/Files/FileSteps.h"

#include "Platform/Process/ChildProcess.h"
#include "Platform/Core/Log.h"
#include "Platform/Files/UserDefaults.h"
#include "support/FakeLauncher.h"
#include "support/FakeProcessImage.h"
#include "support/LocalHttpServer.h"
#include "support/BindMount.h"
#include "support/ManualWallClock.h"
#include "support/TestEnvironment.h"
#include "support/TestFiles.h"
#include "support/TestWebClient.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/file.h>
#include <unistd.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

using Phase = UpdateService::Phase;

namespace {

// --- version rules -----------------------------------------------------------------------------

TEST(UpdateVersionTest, IsNewerComparesDottedNumbers)
{
    struct Case {
        const char* remote;
        const char* local;
        bool newer;
    };
    // Parts that are not numbers are dropped, and missing trailing parts count as zero. So "1..3"
    // reads as 1.3, which beats 1.2 but not 1.3, and "1.3-beta" loses its second part and reads as
    // 1, which does not beat 1.2. A plus sign is accepted ("+2" beats 1), while a leading space
    // makes the part no number, so " 2" does not beat 1.
    const Case cases[] = {
        {"1.2.10", "1.2.9", true},    {"1.2", "1.2.0", false},      {"1..3", "1.2", true},
        {"1..3", "1.3", false},       {"2.0-beta", "2.0", false},   {"1.3-beta", "1.2", false},
        {"ersion2", "0.0.0", false},  {"", "0.0.0", false},         {"0.0.1", "0.0.0", true},
        {"0.0.0", "0.0.0", false},    {"1.0.0", "1.0", false},      {"+2", "1", true},
        {"-1.5", "0.0", false},       {"1.99999999999999999999", "1.1", false}, // out of range: dropped
        {"10.0", "9.9.9", true},      {" 2", "1", false},           {"1.2.3", "1.2.3.1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateService::isNewer(QString::fromLatin1(c.remote), QString::fromLatin1(c.local)), c.newer)
            << c.remote << " vs " << c.local;
}

TEST(UpdateVersionTest, TagLosesEveryVAtBothEnds)
{
    // Both letter cases go, as often as they stand at either end, so "vVv" becomes empty. A v
    // between other characters stays, as in "1.v.2". "version2" loses just its first letter, and
    // the remaining "ersion2" is the odd input that the comparison test above expects to count as
    // no version.
    const std::pair<const char*, const char*> cases[] = {
        {"v1.2.10", "1.2.10"}, {"V2.0V", "2.0"}, {"version2", "ersion2"}, {"vVv", ""}, {"1.v.2", "1.v.2"}, {"", ""}};
    for (const auto& [tag, trimmed] : cases)
        EXPECT_EQ(UpdateService::trimTag(QString::fromLatin1(tag)), QString::fromLatin1(trimmed)) << tag;
}

TEST(UpdateReleaseTest, ReadsTagNotesAndFirstArchiveAsset)
{
    struct Case {
        const char* json;
        const char* tag;
        // For these three fields nullopt means that the release carries no usable value, which is
        // different from an empty text. The tag has no such state: a missing tag, or one of the
        // wrong type, is expected as "".
        std::optional<QString> notes;
        std::optional<QString> archive;
        std::optional<QString> signature;
    };
    const Case cases[] = {
        // The first name ending in ".tar.gz" (case-sensitive) decides, even without an address.
        {R"({"tag_name":"v2.0","body":"n","assets":[{"name":"notes.txt","browser_download_url":"https://a/n"},
            {"name":"App.TAR.GZ","browser_download_url":"https://a/upper"},{"name":"App.tar.gz"},
            {"name":"Other.tar.gz","browser_download_url":"https://a/other"}]})",
         "2.0", QStringLiteral("n"), std::nullopt, std::nullopt},
        {R"({"tag_name":"1.1","assets":[{"name":"R.tar.gz","browser_download_url":"https://a/r"},
            {"name":"R.tar.gz.sig","browser_download_url":"https://a/r.sig"}]})",
         "1.1", std::nullopt, QStringLiteral("https://a/r"), QStringLiteral("https://a/r.sig")},
        // An array holding anything but objects counts as empty.
        {R"({"tag_name":"1.1","assets":[{"name":"R.tar.gz","browser_download_url":"https://a/r"}, 3]})",
         "1.1", std::nullopt, std::nullopt, std::nullopt},
        // Wrong types take the fallbacks.
        {R"({"tag_name":5,"body":7,"assets":{}})", "", std::nullopt, std::nullopt, std::nullopt},
        {R"({"assets":[{"name":"R.tar.gz","browser_download_url":"not a url at all"}]})", "", std::nullopt,
         std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        QString error;
        // Wrong types inside the object do not make the parse fail: each row here has to yield a
        // release, with fallbacks for what could not be read. Only the fields differ, which is why
        // a missing release stops the test before they are read.
        const auto release = UpdateService::parseRelease(QByteArray(c.json), &error, nullptr);
        ASSERT_TRUE(release) << c.json;
        EXPECT_EQ(release->tag, QString::fromLatin1(c.tag)) << c.json;
        EXPECT_EQ(release->notes, c.notes) << c.json;
        // The address is turned into text inside an optional, so that a missing archive and a
        // wrong one fail through the same comparison. "not a url at all" has to end as nullopt
        // here, not as a URL object that holds nothing useful.
        EXPECT_EQ(release->archive ? std::optional<QString>(release->archive->toString()) : std::nullopt, c.archive)
            << c.json;
        EXPECT_EQ(release->signature ? std::optional<QString>(release->signature->toString()) : std::nullopt,
                  c.signature)
            << c.json;
    }
}

// --- settings and the automatic check ----------------------------------------------------------

// The system's file steps, for services that install nothing.
FileSteps& fileSteps()
{
    // A function-local static is built on first use and lives until the process ends, so the
    // reference handed out stays valid for longer than the services that the tests build with it.
    static FileSteps steps(QDir::tempPath());
    return steps;
}

// The running version is 1.0.0 unless a test changes it, and the expected results rest on that:
// "1.0" counts as the same release, "v1.2.10" as a newer one. The other fields keep the defaults
// of Config.
UpdateService::Config testConfig()
{
    UpdateService::Config config;
    config.version = QStringLiteral("1.0.0");
    return config;
}

TEST(UpdateSettingsTest, ReadsAndWritesTheTwoSettings)
{
    // An invalid QVariant stands for a key that is not in the store: the loop below then writes
    // nothing, so the service meets its own default.
    struct Case {
        QVariant autoCheck;
        QVariant lastChecked;
        bool autoOn;
        bool hasLast;
    };
    // The automatic check is on unless the store holds a real false: the text "no" is of the wrong
    // type and leaves it on. A stored time counts from above zero, so 0.0 and -5.0 read as never
    // checked while 1.8e9 gives a time.
    const Case cases[] = {
        {QVariant(), QVariant(), true, false},
        {QVariant(QStringLiteral("no")), QVariant(0.0), true, false},
        {QVariant(false), QVariant(-5.0), false, false},
        {QVariant(true), QVariant(1.8e9), true, true},
    };
    for (const Case& c : cases) {
        ScopedDefaults d;
        if (c.autoCheck.isValid())
            d.defaults().setObject(UpdateService::kAutoCheckKey, c.autoCheck);
        if (c.lastChecked.isValid())
            d.defaults().setObject(UpdateService::kLastCheckedKey, c.lastChecked);
        ManualWallClock clock;
        WebClient web{testWebOptions()};
        UpdateService service(d, clock, web, nullptr, nullptr, fileSteps(), testConfig());
        EXPECT_EQ(service.autoCheckEnabled(), c.autoOn);
        EXPECT_EQ(service.lastChecked().has_value(), c.hasLast);
        EXPECT_EQ(service.state().phase, Phase::idle);
    }
    // A fresh store, because the loop's stores already hold the keys. The two steps that follow
    // depend on their order: first that building a service leaves the key absent, then that
    // setting the value it already has still writes it.
    ScopedDefaults d;
    ManualWallClock clock;
    WebClient web{testWebOptions()};
    UpdateService service(d, clock, web, nullptr, nullptr, fileSteps(), testConfig());
    EXPECT_FALSE(d.defaults().contains(UpdateService::kAutoCheckKey)); // reading writes nothing
    service.setAutoCheckEnabled(true);                                // unchanged, still written
    EXPECT_EQ(d.defaults().object(UpdateService::kAutoCheckKey), QVariant(true));
    // A Config without a version makes the service report 0.0.0 instead of an empty text.
    EXPECT_EQ(UpdateService(d, clock, web, nullptr, nullptr, fileSteps(), {}).currentVersion(), QStringLiteral("0.0.0"));
}

TEST(UpdateSettingsTest, AutomaticCheckRunsWhenTheLastOneIsSixHoursOld)
{
    struct Case {
        const char* name;
        std::optional<double> lastCheckedAgo; // seconds before now; negative: in the future
        bool enabled;
        bool checks;
    };
    // The limit is inclusive: 21540 seconds is 5 * 3600 + 59 * 60 and is still too recent, 21600
    // is 6 * 3600 and is due. A last check in the future does not make one due, and the switch
    // wins even where no check has ever run.
    const Case cases[] = {
        {"never checked", std::nullopt, true, true},   {"5 h 59 min ago", 21540, true, false},
        {"exactly 6 h ago", 21600, true, true},        {"a day ago", 86400, true, true},
        {"in the future", -3600, true, false},         {"switched off", std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        ScopedDefaults d;
        LocalHttpServer server;
        server.useFor(UpdateService::kEndpointService, d);
        // A 404 counts as "no releases" and ends in upToDate, so that phase shows that the check
        // ran and got its answer without a release body having to be served.
        server.setAnswer("/api/update", {404, {}});
        ManualWallClock clock;
        WebClient web{testWebOptions()};
        // The store holds an absolute time in seconds since the epoch, so the age is subtracted
        // from the manual clock's time. An age of -3600 gives a time one hour ahead. The row
        // without an age leaves the key out.
        if (c.lastCheckedAgo)
            d.defaults().setDouble(UpdateService::kLastCheckedKey,
                                   static_cast<double>(clock.now().toSecsSinceEpoch()) - *c.lastCheckedAgo);
        d.defaults().setBool(UpdateService::kAutoCheckKey, c.enabled);
        UpdateService service(d, clock, web, nullptr, nullptr, fileSteps(), testConfig());
        service.autoCheckIfNeeded();
        // autoCheckIfNeeded only posts the check. The state has to be unchanged when the call
        // returns, also in the rows where a check follows.
        EXPECT_EQ(service.state().phase, Phase::idle) << c.name << ": the check waits for the event loop";
        if (c.checks)
            EXPECT_TRUE(waitUntil([&] { return service.state().phase == Phase::upToDate; })) << c.name;
        else
            spinEventLoop(50);
        // In the rows without a check, the 50 ms of event loop above give a wrongly posted check
        // time to reach the server; without them a count of zero would prove nothing.
        EXPECT_EQ(server.requestCount("/api/update"), c.checks ? 1 : 0) << c.name;
    }
}

// --- the check against a server ----------------------------------------------------------------

struct CheckFixture {
    // Members are destroyed in reverse order of declaration. The service comes last, so it goes
    // before the store, the server, the clock, the web client and the file steps it was built
    // with. Keep it last when adding members.
    ScopedDefaults d;
    LocalHttpServer server;
    ManualWallClock clock;
    WebClient web{testWebOptions()};
    FileSteps files{QDir::tempPath()};
    std::unique_ptr<UpdateService> service;

    explicit CheckFixture(UpdateService::Config config = testConfig())
    {
        // The store has to name the local server as the endpoint before the service is built and
        // asked to check, so that the request for /api/update arrives here and not at a real
        // address.
        server.useFor(UpdateService::kEndpointService, d);
        service = std::make_unique<UpdateService>(d, clock, web, nullptr, nullptr, files, std::move(config));
    }
    // Starts a check and runs the event loop until the service leaves the checking phase, for at
    // most five seconds. A failed ASSERT returns from this helper alone, not from the test that
    // called it, so the test goes on and its own expectations fail as well.
    void check()
    {
        service->checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return service->state().phase != Phase::checking; }, 5000));
    }
};

TEST(UpdateCheckTest, AnswersOfTheEndpoint)
{
    struct Case {
        const char* name;
        int status;
        QByteArray body;
        UpdateService::State state;
        bool setsLastChecked;
        // Three outcomes have to be told apart: a version text, an empty text for a release
        // without a tag, and nullopt where the answer held no release (404) or could not be used.
        std::optional<QString> latest;
    };
    const QByteArray newer = R"({"tag_name":"v1.2.10","body":"Fixes","assets":[]})";
    // The first four rows are answers the service understood, so they move the time of the last
    // check; 404 is among them. The last two are failures and leave the time unset. "Same release"
    // shows that 1.0 equals the running 1.0.0 and is still reported as the latest version.
    const Case cases[] = {
        {"newer release", 200, newer, {Phase::available, {}}, true, QStringLiteral("1.2.10")},
        {"same release", 200, R"({"tag_name":"1.0"})", {Phase::upToDate, {}}, true, QStringLiteral("1.0")},
        {"no tag", 200, "{}", {Phase::upToDate, {}}, true, QString()},
        {"no releases", 404, "", {Phase::upToDate, {}}, true, std::nullopt},
        {"server error", 500, "oops", UpdateService::State::error(QStringLiteral("GitHub API returned 500")), false,
         std::nullopt},
        {"JSON array", 200, "[1]", UpdateService::State::error(QStringLiteral("Could not parse release JSON")), false,
         std::nullopt},
    };
    for (const Case& c : cases) {
        CheckFixture f;
        f.server.setAnswer("/api/update", {c.status, c.body});
        f.check();
        EXPECT_EQ(f.service->state(), c.state) << c.name;
        EXPECT_EQ(f.service->lastChecked().has_value(), c.setsLastChecked) << c.name;
        if (c.setsLastChecked) {
            // The manual clock stands still during the check, so the time can be compared exactly.
            // The line after it looks into the store, because the time must also be there for a
            // service built later.
            EXPECT_EQ(f.service->lastChecked(), std::optional<QDateTime>(f.clock.now())) << c.name;
            EXPECT_TRUE(f.d.defaults().numberForKey(UpdateService::kLastCheckedKey).has_value()) << c.name;
        }
        EXPECT_EQ(f.service->latestVersion(), c.latest) << c.name;
        // One request for each check, also after a 500 or an unreadable body: the check does not
        // try again by itself.
        ASSERT_EQ(f.server.requests().size(), 1) << c.name;
        EXPECT_EQ(f.server.requests().first().header("accept"), QByteArray("application/json"));
    }
}

TEST(UpdateCheckTest, FailuresKeepTheLastSuccessfulResult)
{
    CheckFixture f;
    f.server.setAnswer("/api/update", {200, R"({"tag_name":"2.0","body":"Notes"})"});
    f.check();
    ASSERT_TRUE(f.service->lastChecked());
    const QDateTime first = *f.service->lastChecked();
    // Moves the clock on so that a kept time and a new one differ. Without this step the
    // comparison with `first` below would hold even if the failed check had stored its own time.
    f.clock.advance(60);

    // Captured from here on, after the successful check, so the lines looked at below can only
    // come from the check that fails.
    LogCapture log;
    f.server.setAnswer("/api/update", {200, "not json"});
    f.check(); // a check from "available" starts normally
    EXPECT_EQ(f.service->state().phase, Phase::error);
    EXPECT_FALSE(f.service->state().message.isEmpty());
    const QStringList lines = log.messages();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const QString& m) { return m.startsWith(QStringLiteral("Update check failed: ")); }));
    // The error is shown as the state, while the version and the time of the last good answer
    // stay. A caller that reads latestVersion during an error thus gets the older result, not
    // nothing.
    EXPECT_EQ(f.service->latestVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(f.service->lastChecked(), std::optional<QDateTime>(first));

    // 404 keeps the version of the earlier check and moves the time on.
    f.server.setAnswer("/api/update", {404, {}});
    f.check();
    EXPECT_EQ(f.service->state().phase, Phase::upToDate);
    EXPECT_EQ(f.service->latestVersion(), QStringLiteral("2.0"));
    EXPECT_EQ(f.service->lastChecked(), std::optional<QDateTime>(f.clock.now()));
}

TEST(UpdateCheckTest, SlowAnswerTimesOutAndASecondCheckWaits)
{
    UpdateService::Config config = testConfig();
    // Short enough to keep the test quick, but it also has to cover a connection to the local
    // server. That is why the client is warmed up below before the check starts.
    config.checkTimeoutMs = 150;
    CheckFixture f(config);
    LocalHttpServer::Answer slow{200, R"({"tag_name":"9"})"};
    slow.mode = LocalHttpServer::Mode::silent;
    f.server.setAnswer("/api/update", slow);
    // The client's helper runs before the check's time starts (its start alone may take longer).
    f.server.setAnswer("/warm", {200, "ok"});
    bool warm = false;
    const auto warming = f.web.get(QUrl(f.server.baseUrl().toString() + "/warm"), {}, [&](const WebResponse&) { warm = true; });
    ASSERT_TRUE(waitUntil([&] { return warm; }));
    f.service->checkForUpdates();
    // Called while the first check is still open. It neither starts a second request nor restarts
    // the first one, which the request count of 1 below confirms.
    f.service->checkForUpdates(); // returns at once: one request only
    ASSERT_TRUE(waitUntil([&] { return f.service->state().phase != Phase::checking; }));
    EXPECT_EQ(f.service->state(), UpdateService::State::error(QStringLiteral("The request timed out.")));
    EXPECT_EQ(f.server.requestCount("/api/update"), 1);
    // A check that timed out leaves no time behind. As nothing was checked before, the automatic
    // check therefore remains due, like the "never checked" row of the test above.
    EXPECT_FALSE(f.service->lastChecked());
}

TEST(UpdateCheckTest, WithoutAUsableUpdateAddressNothingIsAsked)
{
    // No address at all: this copy is updated the way it was installed, and a check (asked for or
    // automatic) does nothing. An address that is not allowed is an error when checked.
    const struct {
        const char* address;
        UpdateService::State state;
    } cases[] = {
        {"", {}},
        {"  ", {}},
        {"http://updates.example.org", UpdateService::State::error(QStringLiteral("Invalid repository URL"))},
        {"ftp://127.0.0.1", UpdateService::State::error(QStringLiteral("Invalid repository URL"))},
    };
    for (const auto& c : cases) {
        ScopedDefaults d;
        ManualWallClock clock;
        WebClient web{testWebOptions()};
        UpdateService::Config config = testConfig();
        // The store names no endpoint here, unlike in the fixtures, so the address built into the
        // config decides.
        config.builtInEndpoint = QString::fromLatin1(c.address);
        UpdateService service(d, clock, web, nullptr, nullptr, fileSteps(), config);
        // An address of nothing but spaces counts as none, so the second row behaves like the
        // first and ends in the plain idle state, not in an error.
        EXPECT_EQ(service.hasUpdateAddress(), !QString::fromLatin1(c.address).trimmed().isEmpty()) << c.address;
        service.checkForUpdates();
        EXPECT_EQ(service.state(), c.state) << c.address;
        // A second service, so that its state can only come from the automatic check and not from
        // the one asked for above. Both ways have to end in the same state.
        UpdateService automatic(d, clock, web, nullptr, nullptr, fileSteps(), config);
        automatic.autoCheckIfNeeded();
        QCoreApplication::processEvents(); // runs the check it posted
        EXPECT_EQ(automatic.state(), c.state) << c.address;
    }
}

// --- child processes ---------------------------------------------------------------------------

TEST(ChildProcessTest, RunsProgramsWithoutAShell)
{
    const QString sh = QStringLiteral("/bin/sh");
    // 250 characters and status 1: the description carries the first 200.
    ChildProcessResult r = processLauncher()->run(sh, {"-c", "printf '%0250d' 0 | tr 0 x; exit 1"});
    // A program that ran and returned 1 has started but not succeeded; the two are told apart
    // because only a failed start has a startError. The shell prints 250 zeros and tr turns them
    // into x, of which 200 stay in the description.
    EXPECT_TRUE(r.started);
    EXPECT_FALSE(r.succeeded());
    EXPECT_EQ(ChildProcess::failureDescription(ChildProcess::outputText(r.output)),
              QStringLiteral("Command failed: ") + QString(200, QLatin1Char('x')));
    // Not UTF-8 and status 3: an empty text.
    r = processLauncher()->run(sh, {"-c", "printf '\\377\\376'; exit 3"});
    EXPECT_EQ(r.exitStatus, 3);
    // The two bytes are no valid UTF-8, so outputText gives an empty text and the description ends
    // after its colon. The exit status is reported as it was, 3.
    EXPECT_EQ(ChildProcess::failureDescription(ChildProcess::outputText(r.output)), QStringLiteral("Command failed: "));
    // Several megabytes: all of it, without hanging.
    r = processLauncher()->run(sh, {"-c", "head -c 5000000 /dev/zero | tr '\\0' y; echo err >&2"});
    EXPECT_TRUE(r.succeeded());
    // 5,000,000 bytes from standard output and the 4 bytes of "err" with its line end. Both
    // streams land in the same output, and the echo runs after the pipeline has ended, so its text
    // comes last.
    EXPECT_EQ(r.output.size(), 5000004);
    EXPECT_TRUE(r.output.endsWith("err\n"));
    // Arguments arrive unchanged, one each.
    r = processLauncher()->run(QStringLiteral("/bin/echo"), {"a b", "'q\"", "$(x)"});
    // echo puts one space between its arguments. The quotes and $(x) come out as they went in,
    // which they would not if a shell had read the line.
    EXPECT_EQ(r.output, QByteArray("a b 'q\" $(x)\n"));
    r = processLauncher()->run(QStringLiteral("/nonexistent/program"), {});
    EXPECT_FALSE(r.started);
    EXPECT_FALSE(r.startError.isEmpty());
    // A character of two code points at the cut stays whole.
    const QString text = QString(199, QLatin1Char('a')) + QStringLiteral("e\u0301") + QStringLiteral("zz");
    EXPECT_EQ(ChildProcess::failureDescription(text), QStringLiteral("Command failed: ") + text.left(201));
}

// --- download, install, relaunch ---------------------------------------------------------------

struct KeyPair {
    QByteArray publicKeyText; // base64 of the 32 raw bytes
    QString privatePem;       // path
};

// Makes an Ed25519 pair in the two forms the tests need: the public half as base64 text, as the
// updater's config takes it, and the private half as a PEM file that the packaging script gets by
// path. The file is written into `folder`, which has to exist.
KeyPair makeKeyPair(const QString& folder, const QString& name)
{
    // Has to be null before the key is generated: EVP_PKEY_keygen then allocates the key itself.
    // It belongs to this function and is freed at the end, after both halves have been written
    // out.
    EVP_PKEY* key = nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &key);
    EVP_PKEY_CTX_free(ctx);
    uchar raw[32];
    // Goes in as the size of the buffer and comes back as the number of bytes written, which is 32
    // for this kind of key.
    size_t length = sizeof raw;
    EVP_PKEY_get_raw_public_key(key, raw, &length);
    KeyPair pair;
    pair.publicKeyText = QByteArray(reinterpret_cast<const char*>(raw), int(length)).toBase64();
    pair.privatePem = QDir(folder).filePath(name);
    FILE* out = std::fopen(QFile::encodeName(pair.privatePem).constData(), "w");
    // No cipher and no passphrase, so the script can read the key without asking for anything.
    PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(out);
    EVP_PKEY_free(key);
    return pair;
}

void writeFile(const QString& path, const QByteArray& bytes, bool executable = false)
{
    TestFiles::write(path, bytes);
    // The owner's execute right is added to the rights the file already has. This has to follow
    // the write, as the file must exist first.
    if (executable)
        QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::ExeOwner);
}

// Releases built by scripts/package.sh once per test run and version, signed with a key made for
// the run.
struct PackedRelease {
    QString name;
    QByteArray archive;
    QByteArray signature;
};

struct ReleaseShelf {
    // Has to be declared before the key: members are initialised in this order, and the key's file
    // is written into this folder.
    QTemporaryDir root;
    KeyPair key = makeKeyPair(root.path(), QStringLiteral("release.pem"));
    std::map<QString, PackedRelease> packed;

    static ReleaseShelf& shared()
    {
        static ReleaseShelf shelf;
        return shelf;
    }
    // Packs a version on first request and returns the stored release afterwards. The reference
    // stays valid while further versions are added, because a std::map does not move its entries.
    // Each version gets its own output folder, so the search for the archive finds just the one
    // that belongs to it.
    const PackedRelease& release(const QString& version)
    {
        auto it = packed.find(version);
        if (it != packed.end())
            return it->second;
        const QString build = root.filePath(QStringLiteral("build"));
        // The installed program prints "old" and this one "new". The tests compare these bytes to
        // tell which program a folder holds, independently of its VERSION file.
        writeFile(build + "/ridgelark", "#!/bin/sh\necho new\n", true);
        // The web helper and the modules a release carries beside the program.
        writeFile(build + "/ridgelark-fetch", "#!/bin/sh\n", true);
        writeFile(build + "/libridgelark-calendar.so", "", false);
        writeFile(build + "/libridgelark-capture.so", "", false);
        const QString out = root.filePath(QStringLiteral("dist-") + version);
        QProcess package;
        package.start(QStringLiteral("bash"), {QStringLiteral(RIDGELARK_SOURCE_DIR "/scripts/package.sh"), "--build",
                                               build, "--key", key.privatePem, "--version", version, "--out", out});
        package.waitForFinished(60000);
        // An EXPECT, since a fatal assertion cannot be used in a function that returns a value. If
        // packing fails, the release stays empty, the size check below fails too, and the empty
        // entry is kept, so the script is not run again for that version.
        EXPECT_EQ(package.exitCode(), 0) << package.readAllStandardError().constData();
        QDir dist(out);
        const QStringList archives = dist.entryList({QStringLiteral("*.tar.gz")});
        PackedRelease r;
        if (!archives.isEmpty()) {
            r.name = archives.first();
            r.archive = TestFiles::read(dist.filePath(r.name));
            r.signature = TestFiles::read(dist.filePath(r.name + ".sig"));
        }
        // An Ed25519 signature is 64 bytes long; the .sig file holds these raw bytes and nothing
        // around them.
        EXPECT_EQ(r.signature.size(), 64);
        return packed.emplace(version, r).first->second;
    }
};

// A release served by a local server, and a running install folder that carries the marker.
// The system's file steps, on a file system that cannot exchange two folders while `canExchange`
// is false.
// Once `killedAfter` names a step ("rename <from> <to>" with the folders' names), the process is
// taken to die right after it: every later step fails and changes nothing.
struct TestFileSteps : FileSteps {
    using FileSteps::FileSteps;
    // When false, exchange answers `unsupported`, which sends the updater down its other way of
    // two renames. That answer differs from `failed`, which stands for an exchange that was tried
    // and went wrong.
    bool canExchange = true;
    std::function<bool(const QString& from, const QString& to)> killedAfter;
    bool killed = false;
    Exchange exchange(const QString& a, const QString& b) override
    {
        if (killed) {
            // Set so that a caller that reads errno after the failure finds a reason, as it would
            // after a failed system call.
            errno = EIO;
            return Exchange::failed;
        }
        return canExchange ? FileSteps::exchange(a, b) : Exchange::unsupported;
    }
    bool rename(const QString& from, const QString& to) override
    {
        if (killed) {
            errno = EIO;
            return false;
        }
        const bool done = FileSteps::rename(from, to);
        // Judged after the rename, so the step that killedAfter names is on disk and the next one
        // fails. A rename that did not succeed does not count as the moment of the kill. The check
        // that killedAfter is set has to come before the call, since calling an empty
        // std::function throws.
        killed = done && killedAfter && killedAfter(from, to);
        return done;
    }
    // Runs once a folder was checked, before its removal begins (as another process could).
    std::function<void(const QString& path)> beforeRemoval;
    std::optional<QString> removeFolder(const Folder& folder, const QString& last) override
    {
        // Gives a test the instant between the check of a folder and its removal. The real removal
        // then runs on the Folder that was opened before the hook, so the hook can change what the
        // path names but not which Folder is passed on.
        if (beforeRemoval)
            beforeRemoval(folder.path());
        return FileSteps::removeFolder(folder, last);
    }
};

struct InstallFixture {
    QTemporaryDir root;
    ScopedDefaults d;
    LocalHttpServer server;
    ManualWallClock clock;
    WebClient web{testWebOptions()};
    // Records the program it is asked to become instead of replacing the test process, so the
    // relaunch returns and the test can look at the result.
    std::shared_ptr<FakeProcessImage> process = std::make_shared<FakeProcessImage>();
    // Runs tar and cp for real, and notes that they went through it.
    std::shared_ptr<FakeLauncher> launcher = [] {
        auto made = std::make_shared<FakeLauncher>(Environment::process());
        made->startForReal = true;
        return made;
    }();
    TestFileSteps files{QDir::tempPath()};
    QString installed;
    QString work;
    QByteArray archive;
    QByteArray signature;
    UpdateService::Config config = testConfig();
    std::unique_ptr<UpdateService> service;

    InstallFixture()
    {
        // A small whole install: an executable program, a VERSION file and the marker file that
        // tells the updater that the folder came from a release archive. Tests break it by taking
        // one of these parts away.
        installed = root.filePath(QStringLiteral("opt/Ridgelark"));
        writeFile(installed + "/bin/ridgelark", "#!/bin/sh\necho old\n", true);
        writeFile(installed + "/VERSION", "1.0.0\n");
        writeFile(installed + "/" + UpdateService::kInstallMarker, "x");
        // The updater takes the folder it runs from out of this path. Tests that start the program
        // from the backup or from the new copy change it before they build a service.
        process->executable = installed + "/bin/ridgelark";
        work = root.filePath(QStringLiteral("work"));
        // The public half of the key that signs the packed releases. It has to be the shared
        // shelf's key, or each good archive would be refused for its signature.
        config.builtInPublicKey = QString::fromLatin1(ReleaseShelf::shared().key.publicKeyText);
        config.workFolder = work;
        server.useFor(UpdateService::kEndpointService, d);
    }

    // Serves the packed release of `version` with the release answer for `tag`.
    void publish(const QString& version, const QString& tag)
    {
        // `version` chooses the archive and `tag` what the release answer announces. They normally
        // agree; the test with 1.5.0 announced as 2.0.0 lets them differ. A second call replaces
        // the answers of the first.
        const PackedRelease& packed = ReleaseShelf::shared().release(version);
        archive = packed.archive;
        signature = packed.signature;
        server.setAnswer("/dl/r.tar.gz", {200, archive, "application/gzip"});
        server.setAnswer("/dl/r.tar.gz.sig", {200, signature, "application/octet-stream"});
        const QString base = server.baseUrl().toString();
        // The archive's name is used twice, the second time with .sig, which is how the updater
        // finds the signature. The three values go into one arg call, which fills the places in a
        // single pass, so a percent sign inside a value is not taken for another place.
        const QByteArray release = QStringLiteral(R"({"tag_name":"v%1","body":"New things","assets":[
            {"name":"%2","browser_download_url":"%3/dl/r.tar.gz"},
            {"name":"%2.sig","browser_download_url":"%3/dl/r.tar.gz.sig"}]})")
                                       .arg(tag, packed.name, base)
                                       .toUtf8();
        server.setAnswer("/api/update", {200, release});
    }

    void checkAndInstall()
    {
        // The service is built here and not in the constructor, so that a test can first change
        // the config, the file steps and the server's answers.
        service = std::make_unique<UpdateService>(d, clock, web, process, launcher, files, config);
        service->checkForUpdates();
        ASSERT_TRUE(waitUntil([&] { return service->state().phase != Phase::checking; }));
        // Downloading needs the address that a finished check leaves. It is also there when the
        // release is not newer, which is how the test of an equal version gets as far as the
        // install.
        ASSERT_TRUE(service->downloadURL().has_value());
        service->downloadAndInstall();
        // Waits for one of the three places where an install ends. A good update stays in
        // `installing`, because the fake relaunch returns and nothing moves the state on. Twenty
        // seconds leave room for the real tar and cp.
        ASSERT_TRUE(waitUntil([&] {
            const Phase p = service->state().phase;
            return p == Phase::error || p == Phase::installing || p == Phase::idle; // idle: stopped for a quit
        }, 20000));
    }

    QString installedVersion() const { return QString::fromUtf8(TestFiles::read(installed + "/VERSION")).trimmed(); }
    // Nothing of the install is left behind: no backup or copy beside the install, no archive, no
    // unpacked folder.
    QStringList leftovers() const
    {
        QStringList left;
        // The suffixes come first in the list and the entries of the work folder after them, so a
        // test that expects just the new copy can compare with a list of that one suffix.
        for (const char* suffix : {UpdateService::kBackupSuffix, UpdateService::kStagingSuffix})
            if (QFileInfo::exists(installed + suffix))
                left << QString::fromLatin1(suffix);
        // Hidden entries count too, so a temporary file whose name starts with a dot is not
        // overlooked. A work folder that was never made adds nothing.
        for (const QString& name : QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            left << name;
        return left;
    }
    // Needs a service, which checkAndInstall makes; before that the pointer is null.
    QString message() const { return service->state().message; }
};

TEST(UpdateInstallTest, GoodUpdateReplacesTheInstallAndRelaunches)
{
    // With one exchange of the folders, and with two renames where the file system has none.
    for (const bool canExchange : {true, false}) {
        SCOPED_TRACE(canExchange ? "exchange" : "two renames");
        InstallFixture f;
        f.files.canExchange = canExchange;
        f.publish(QStringLiteral("2.0.0"), QStringLiteral("2.0.0"));
        // The real relaunch never returns: what is left when it starts stays for good.
        QStringList atRelaunch{QStringLiteral("not relaunched")};
        // Looks at the leftovers at the moment of the relaunch, because tidying after that point
        // would not happen in a real run. The list starts with a text of its own, so the
        // comparison below also fails if the relaunch is never asked for.
        f.process->onReplace = [&] { atRelaunch = f.leftovers(); };
        f.checkAndInstall();
        EXPECT_EQ(atRelaunch, QStringList());
        EXPECT_EQ(f.service->state().phase, Phase::installing) << f.message().toStdString();
        EXPECT_EQ(f.installedVersion(), QStringLiteral("2.0.0"));
        EXPECT_EQ(TestFiles::read(f.installed + "/bin/ridgelark"), QByteArray("#!/bin/sh\necho new\n"));
        EXPECT_TRUE(QFileInfo(f.installed + "/bin/ridgelark").isExecutable());
        ASSERT_EQ(f.process->calls.size(), 1);
        EXPECT_EQ(f.process->calls.first().program, f.installed + "/bin/ridgelark");
        // tar and cp ran to their end through the launcher, which hands them the session's variables.
        QStringList ran;
        // Only programs that are run to their end are listed, in the order of their start: unpack,
        // then copy. The total of 2 below shows that nothing else was started in another way.
        for (const FakeLauncher::Start& start : f.launcher->starts())
            if (start.kind == Launcher::Kind::toEnd)
                ran << start.program;
        EXPECT_EQ(ran, QStringList({f.config.tarProgram, f.config.copyProgram}));
        EXPECT_EQ(f.launcher->starts().size(), 2);
        EXPECT_EQ(f.service->downloadProgress(), 1.0);
        EXPECT_EQ(f.leftovers(), QStringList());
        // Neither the group nor others may read the folder that the archive is downloaded and
        // unpacked in.
        EXPECT_EQ(QFileInfo(f.work).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    }
}

TEST(UpdateInstallTest, RefusedUpdatesLeaveTheRunningInstallAlone)
{
    struct Case {
        const char* name;
        // Runs after publish and before the service is built, so it can replace a served answer,
        // publish again, change the config or alter the install folder.
        std::function<void(InstallFixture&)> arrange;
        const char* message; // the start of the state's text
    };
    const Case cases[] = {
        {"tampered archive",
         [](InstallFixture& f) {
             QByteArray bad = f.archive;
             // Flips the lowest bit of the middle byte. The length stays the same, so the size
             // cannot give the change away and the signature has to.
             bad[bad.size() / 2] = char(bad[bad.size() / 2] ^ 0x01);
             f.server.setAnswer("/dl/r.tar.gz", {200, bad, "application/gzip"});
         },
         "Installation failed: the download's signature is not valid"},
        {"another key",
         [](InstallFixture& f) {
             // The archive and its signature still belong together here, but they were made with
             // the shelf's key, and the config now holds the public half of a different one.
             f.config.builtInPublicKey = QString::fromLatin1(makeKeyPair(f.root.path(), "other.pem").publicKeyText);
         },
         "Installation failed: the download's signature is not valid"},
        {"no key at all", [](InstallFixture& f) { f.config.builtInPublicKey.clear(); },
         "Installation failed: this build has no release key"},
        {"archive of another version than the tag",
         [](InstallFixture& f) { f.publish(QStringLiteral("1.5.0"), QStringLiteral("2.0.0")); },
         "Installation failed: the archive holds version \"1.5.0\", not the announced 2.0.0"},
        {"not newer than the running version", [](InstallFixture& f) { f.config.version = QStringLiteral("2.0.0"); },
         "Installation failed: version 2.0.0 is not newer than the running version 2.0.0"},
        {"archive missing on the server", [](InstallFixture& f) { f.server.setAnswer("/dl/r.tar.gz", {404, "gone"}); },
         "Download failed: HTTP 404"},
        {"signature missing on the server",
         [](InstallFixture& f) { f.server.setAnswer("/dl/r.tar.gz.sig", {404, "gone"}); }, "Download failed: HTTP 404"},
        {"archive cut halfway",
         [](InstallFixture& f) {
             LocalHttpServer::Answer cut{200, f.archive, "application/gzip"};
             // The server announces the whole archive and ends the body early, so the download has
             // to fail by itself, before a signature is looked at. The message after the colon is
             // left open in the expected text.
             cut.mode = LocalHttpServer::Mode::cutBody;
             f.server.setAnswer("/dl/r.tar.gz", cut);
         },
         "Download failed: "},
        {"archive larger than the limit", [](InstallFixture& f) { f.config.maxDownloadBytes = 1000; },
         "Download failed: The download is larger than"},
        {"archive offered over plain http",
         [](InstallFixture& f) {
             // The release answer itself still comes from the local server; just the archive's
             // address in it is refused. The message shows that the refusal comes from the rule
             // about addresses and not from a connection that failed.
             f.server.setAnswer("/api/update", {200, R"({"tag_name":"2.0.0","assets":[{"name":"r.tar.gz",
                 "browser_download_url":"http://updates.example.org/r.tar.gz"}]})"});
         },
         "Download failed: The address is not allowed"},
        {"program not installed from a release",
         [](InstallFixture& f) { QFile::remove(f.installed + "/" + UpdateService::kInstallMarker); },
         "Installation failed: this copy of Ridgelark was not installed from a release archive"},
    };
    for (const Case& c : cases) {
        InstallFixture f;
        f.publish(QStringLiteral("2.0.0"), QStringLiteral("2.0.0"));
        c.arrange(f);
        f.checkAndInstall();
        EXPECT_EQ(f.service->state().phase, Phase::error) << c.name;
        EXPECT_TRUE(f.message().startsWith(QString::fromUtf8(c.message))) << c.name << ": " << f.message().toStdString();
        // Whatever the reason, four things have to hold together: the old version is in place, the
        // program was not started again, nothing lies beside the install and the work folder is
        // empty.
        EXPECT_EQ(f.installedVersion(), QStringLiteral("1.0.0")) << c.name;
        EXPECT_TRUE(f.process->calls.isEmpty()) << c.name;
        EXPECT_EQ(f.leftovers(), QStringList()) << c.name;
    }
}

TEST(UpdateInstallTest, FailedCopyLeavesTheRunningInstallAlone)
{
    struct Case {
        const char* name;
        // The loop `for a; do dst=$a; done` runs over the arguments and leaves the last one in
        // dst, so the script finds its target without knowing the options before it.
        const char* script; // the copy program: its last argument is the target
        const char* message;
    };
    // The first script reports a reason and returns 1, and its output becomes the end of the
    // message. The second kills its own shell, so it has nothing to report and just the start of
    // the message is checked. It first removes the backup's name, which it gets by taking ".new"
    // off the target and adding ".backup"; the running install must not depend on that name.
    const Case cases[] = {
        {"copy fails halfway",
         "for a; do dst=$a; done; mkdir -p \"$dst\"; echo partial > \"$dst/half\"; echo 'No space left'; exit 1",
         "Failed to copy new app: Command failed: No space left\n"},
        {"copy killed halfway, after removing the backup name",
         "for a; do dst=$a; done; rm -rf \"${dst%.new}.backup\"; mkdir -p \"$dst/bin\"; echo half > \"$dst/bin/ridgelark\"; "
         "kill -9 $$",
         "Failed to copy new app: "},
    };
    for (const Case& c : cases) {
        InstallFixture f;
        const QString copy = f.root.filePath(QStringLiteral("fake-cp"));
        writeFile(copy, QByteArray("#!/bin/sh\n") + c.script + "\n", true);
        f.config.copyProgram = copy;
        f.publish(QStringLiteral("2.0.0"), QStringLiteral("2.0.0"));
        f.checkAndInstall();
        EXPECT_EQ(f.service->state().phase, Phase::error) << c.name;
        EXPECT_TRUE(f.message().startsWith(QString::fromUtf8(c.message))) << c.name << ": " << f.message().toStdString();
        EXPECT_TRUE(f.process->calls.isEmpty()) << c.name;
        EXPECT_EQ(f.installedVersion(), QStringLiteral("1.0.0")) << c.name;
        // The program is compared too, since the second script writes a half-made program with
        // "half" in it. Had the copy gone into the install folder itself, VERSION alone could
        // still read 1.0.0.
        EXPECT_EQ(TestFiles::read(f.installed + "/bin/ridgelark"), QByteArray("#!/bin/sh\necho old\n")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(f.installed + "/half")) << c.name;
        EXPECT_EQ(f.leftovers(), QStringList()) << c.name;
    }
}

TEST(UpdateInstallTest, KilledAtAnyStepLeavesAWorkingInstall)
{
    // A kill leaves the files exactly as they are at that instant: the folder around the install
    // is copied at every step of a real update (while the copy runs, too), then each copy is
    // started from as the next start would: one whole install is left and nothing beside it. On
    // a file system that swaps two folders, and on one that cannot (two renames; the instant
    // between them is covered by AKillBetweenTheTwoRenamesIsMendedByEitherCopyLeft).
    for (const bool canExchange : {true, false}) {
        SCOPED_TRACE(canExchange ? "one swap" : "two renames");
        InstallFixture f;
        f.files.canExchange = canExchange;
        // The parent of the install folder. Pictures are taken of this whole folder, because the
        // backup and the new copy stand beside the install and belong to what a kill would leave.
        const QString opt = QFileInfo(f.installed).path();
        const QString shots = f.root.filePath(QStringLiteral("shots"));
        ASSERT_TRUE(QDir().mkpath(shots));
        QStringList steps;
        // The picture's folder is named after the number of steps so far, before the step is added
        // to the list. Picture 0 thus belongs to steps[0], and the loop that collects the pictures
        // relies on that match.
        const auto shoot = [&](const QString& step) {
            EXPECT_TRUE(TestFiles::copyTree(opt, shots + "/" + QString::number(steps.size())));
            steps << step;
        };
        // The updater's own info lines serve as the marks between its steps, and the first two
        // words of a line name the picture. The line with the output of cp marks no step and is
        // left out. Changing those log lines changes which instants this test sees.
        const int sink = LogSinks::add([&](const LogRecord& r) {
            if (r.category == QLatin1String("Update") && r.level == LogLevel::info && !r.message.startsWith("cp output"))
                shoot(r.message.section(QLatin1Char(' '), 0, 1));
        });
        // The copy program takes a picture halfway: the program and nothing else copied yet.
        const QString copy = f.root.filePath(QStringLiteral("copy-with-a-pause"));
        // The loop leaves the last two arguments in src and dst. The script copies just the
        // program, takes the picture "halfway" of the whole folder, and removes its half copy
        // again, so that the real cp then starts without it and gets the original arguments.
        writeFile(copy,
                  QStringLiteral("#!/bin/sh\nfor a; do src=$dst; dst=$a; done\nmkdir -p \"$dst/bin\"\n"
                                 "cp \"$src/bin/ridgelark\" \"$dst/bin/\"\ncp -a '%1' '%2/halfway'\nrm -rf \"$dst\"\n"
                                 "exec /bin/cp \"$@\"\n")
                      .arg(opt, shots)
                      .toUtf8(),
                  true);
        f.config.copyProgram = copy;
        f.publish(QStringLiteral("2.0.0"), QStringLiteral("2.0.0"));
        f.process->onReplace = [&] { shoot(QStringLiteral("relaunch")); };
        f.checkAndInstall();
        // Has to go before the pictures are recovered: a log line from that work would take
        // another picture and add to the list of steps. The sink also refers to variables of this
        // loop body.
        LogSinks::remove(sink);
        ASSERT_EQ(f.service->state().phase, Phase::installing) << f.message().toStdString();

        struct Shot {
            QString name;
            QString folder;
        };
        std::vector<Shot> all{{QStringLiteral("halfway through the copy"), shots + "/halfway"}};
        for (int i = 0; i < steps.size(); ++i)
            all.push_back({steps[i], shots + "/" + QString::number(i)});
        // The halfway picture and at least four steps. Without this limit the test would still
        // pass if the log lines were gone and hardly an instant was looked at.
        ASSERT_GE(all.size(), 5u) << steps.join(", ").toStdString();
        for (const Shot& shot : all) {
            SCOPED_TRACE(shot.name.toStdString());
            const QString install = shot.folder + "/Ridgelark";
            // Each picture is treated as the install it was, by its own path, so the recovery
            // works on the copy and the fixture's real install is not touched.
            UpdateService::recoverInstall(install, f.files);
            const QString version = QString::fromUtf8(TestFiles::read(install + "/VERSION")).trimmed();
            EXPECT_TRUE(version == "1.0.0" || version == "2.0.0") << version.toStdString();
            EXPECT_TRUE(QFileInfo(install + "/" + UpdateService::kInstallMarker).isFile());
            // Either version is a good outcome, but the program has to match the VERSION file. A
            // folder with the new number and the old program would be a mix of both and fails
            // here.
            EXPECT_EQ(TestFiles::read(install + "/bin/ridgelark"),
                      version == "1.0.0" ? QByteArray("#!/bin/sh\necho old\n") : QByteArray("#!/bin/sh\necho new\n"));
            EXPECT_TRUE(QFileInfo(install + "/bin/ridgelark").isExecutable());
            EXPECT_EQ(QDir(shot.folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Ridgelark"});
        }
        EXPECT_EQ(f.installedVersion(), QStringLiteral("2.0.0"));
    }
}

TEST(UpdateInstallTest, AQuitDuringTheInstallKeepsAWorkingInstallAndStartsNothing)
{
    // The session asks the program to quit while the install keeps the main thread busy: the
    // install stops where it is, the install folder holds a whole version, and the new version is
    // not started.
    struct Case {
        const char* name;
        // Names the program that is replaced by a slow one. Null means that the real tar and cp
        // run and the quit comes later, when the install folder already reads 2.0.0.
        const char* slowStep; // the program that is still running when the quit comes, if any
        const char* version;  // what the install folder holds afterwards
    };
    const Case cases[] = {
        {"while unpacking", "tar", "1.0.0"},
        {"while copying", "cp", "1.0.0"},
        {"once the new version is in place", nullptr, "2.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallFixture f;
        const QString started = f.root.filePath(QStringLiteral("started"));
        if (c.slowStep) {
            // The step says it has started, then takes ten seconds unless it is stopped.
            const QString program = f.root.filePath(QStringLiteral("slow-") + c.slowStep);
            // Creates the file `started` and then waits 200 times 0.05 seconds before it becomes
            // the real program. The quit is reported as soon as that file exists, so it falls
            // inside the step, and a step that was not stopped would make the test visibly slow.
            writeFile(program,
                      QStringLiteral("#!/bin/sh\n: > '%1'\ni=0\nwhile [ $i -lt 200 ]; do sleep 0.05; i=$((i+1)); done\n"
                                     "exec /bin/%2 \"$@\"\n")
                          .arg(started, QString::fromLatin1(c.slowStep))
                          .toUtf8(),
                      true);
            (QString::fromLatin1(c.slowStep) == "tar" ? f.config.tarProgram : f.config.copyProgram) = program;
            f.config.quitRequested = [started] { return QFileInfo::exists(started); };
        } else {
            // Reads the VERSION file in the install folder each time it is asked, so the quit
            // begins with the first question after the new folder has taken the install's name.
            f.config.quitRequested = [&f] { return f.installedVersion() == QStringLiteral("2.0.0"); };
        }
        f.publish(QStringLiteral("2.0.0"), QStringLiteral("2.0.0"));
        f.checkAndInstall();
        // A quit is not a failure, so no error may be shown. checkAndInstall returns here through
        // its idle or installing case.
        EXPECT_NE(f.service->state().phase, Phase::error) << f.message().toStdString();
        EXPECT_TRUE(f.process->calls.isEmpty()) << "the new version was started";
        EXPECT_EQ(f.installedVersion(), QString::fromLatin1(c.version));
        EXPECT_TRUE(QFileInfo(f.installed + "/bin/ridgelark").isExecutable());
        EXPECT_TRUE(QFileInfo(f.installed + "/" + UpdateService::kInstallMarker).isFile());
        // Stopping midway still tidies up: the half-made copy, the archive and the unpacked folder
        // are gone when the install has ended, not just after the next start.
        EXPECT_EQ(f.leftovers(), QStringList());
    }
}

TEST(UpdateInstallTest, StartPutsBackAnInstallThatAnInterruptedCopyBroke)
{
    // What an update that copied over the install itself leaves when killed: the running version
    // moved aside as the backup, the install folder missing or half written. The half-written
    // folder goes aside under the new copy's name; it is removed only where it holds the install
    // marker, else it is not known as the program's own and stays there.
    struct Case {
        const char* name;
        std::function<void(const QString& install)> breakIt;
        bool fromBackup; // the program is started from the backup, as no other program is left
        bool keptAside;
    };
    // The marker decides what becomes of the broken folder, and the program decides where the
    // start comes from. "Everything but the marker" has a program and a version but stays aside,
    // because the marker is missing. "Everything but the program" holds the marker and is removed,
    // but has nothing to run, so the start comes from the backup.
    const Case cases[] = {
        {"folder missing", [](const QString&) {}, true, false},
        {"only the program copied",
         [](const QString& install) { writeFile(install + "/bin/ridgelark", "#!/bin/sh\necho new\n", true); }, false,
         true},
        {"everything but the marker",
         [](const QString& install) {
             writeFile(install + "/bin/ridgelark", "#!/bin/sh\necho new\n", true);
             writeFile(install + "/VERSION", "2.0.0\n");
         },
         false, true},
        {"everything but the program",
         [](const QString& install) {
             writeFile(install + "/" + UpdateService::kInstallMarker, "x");
             writeFile(install + "/VERSION", "2.0.0\n");
         },
         true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallFixture f;
        // Puts the running version aside as the backup, which leaves the install's name free.
        // breakIt then writes the half-made folder at that name, or nothing at all in the first
        // row.
        ASSERT_TRUE(QDir().rename(f.installed, f.installed + UpdateService::kBackupSuffix));
        c.breakIt(f.installed);
        if (c.fromBackup)
            f.process->executable = f.installed + UpdateService::kBackupSuffix + "/bin/ridgelark";
        UpdateService service(f.d, f.clock, f.web, f.process, f.launcher, f.files, f.config);
        service.tidyAfterEarlierRuns();
        EXPECT_EQ(f.installedVersion(), QStringLiteral("1.0.0"));
        EXPECT_EQ(TestFiles::read(f.installed + "/bin/ridgelark"), QByteArray("#!/bin/sh\necho old\n"));
        EXPECT_TRUE(QFileInfo(f.installed + "/" + UpdateService::kInstallMarker).isFile());
        EXPECT_EQ(f.leftovers(), c.keptAside ? QStringList{UpdateService::kStagingSuffix} : QStringList());
        if (c.keptAside) {
            // What was put aside is the half-written folder, with its new program intact, and not
            // a copy of the old version under the other name.
            EXPECT_EQ(TestFiles::read(f.installed + UpdateService::kStagingSuffix + "/bin/ridgelark"),
                      QByteArray("#!/bin/sh\necho new\n"));
        }
    }
}

TEST(UpdateInstallTest, AKillBetweenTheTwoRenamesIsMendedByEitherCopyLeft)
{
    // A file system that cannot swap two folders gets two renames: the running folder aside as the
    // backup, then the new copy in its place. Killed between them, the install's own name is
    // gone; the backup and the new copy are left beside it. Started from either, the program puts
    // a whole install back under the install's name, and nothing else is left.
    struct Case {
        const char* startedFrom;
        const char* version;
    };
    const Case cases[] = {{UpdateService::kBackupSuffix, "1.0.0"}, {UpdateService::kStagingSuffix, "2.0.0"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.startedFrom);
        InstallFixture f;
        f.files.canExchange = false;
        // Stops at the first of the two renames, the one whose target is the backup's name. That
        // rename is done; the second one, which would bring the new copy in, fails.
        f.files.killedAfter = [](const QString&, const QString& to) { return to.endsWith(UpdateService::kBackupSuffix); };
        f.publish(QStringLiteral("2.0.0"), QStringLiteral("2.0.0"));
        f.checkAndInstall();
        // The four checks make sure that the update really stopped in the gap. Were the order of
        // the renames to change, the rest of the test would mend a state that no longer occurs.
        ASSERT_TRUE(f.files.killed);
        ASSERT_FALSE(QFileInfo::exists(f.installed));
        ASSERT_TRUE(QFileInfo::exists(f.installed + UpdateService::kBackupSuffix));
        ASSERT_TRUE(QFileInfo::exists(f.installed + UpdateService::kStagingSuffix));

        // New file steps, because the fixture's own stay killed and would refuse the renames that
        // the next start needs. They can also exchange folders, as the default is.
        TestFileSteps files{QDir::tempPath()};
        f.process->executable = f.installed + c.startedFrom + "/bin/ridgelark";
        UpdateService next(f.d, f.clock, f.web, f.process, f.launcher, files, f.config);
        next.tidyAfterEarlierRuns();
        // The copy that was started is the one that stays: the backup brings back 1.0.0 and the
        // new copy finishes the update to 2.0.0. The other one is removed, as the empty list of
        // leftovers shows.
        EXPECT_EQ(f.installedVersion(), QString::fromLatin1(c.version));
        EXPECT_TRUE(QFileInfo(f.installed + "/bin/ridgelark").isExecutable());
        EXPECT_TRUE(QFileInfo(f.installed + "/" + UpdateService::kInstallMarker).isFile());
        EXPECT_EQ(f.leftovers(), QStringList());
    }
}

TEST(UpdateInstallTest, AKillAfterTheSecondRenameLeavesNoBackupForGood)
{
    // Killed after the second of two renames, before the previous version was removed: the
    // install folder holds the new version and the backup beside it the previous one. The next
    // start from the install removes the backup; the whole install is never what goes, nor a
    // backup the program runs from.
    const auto wholeBackup = [](const QString& backup) {
        writeFile(backup + "/bin/ridgelark", "#!/bin/sh\necho old\n", true);
        writeFile(backup + "/VERSION", "1.0.0\n");
        writeFile(backup + "/" + UpdateService::kInstallMarker, "x");
    };
    struct Case {
        const char* name;
        std::function<void(const QString& install, const QString& backup)> leave;
        const char* startedFrom; // the folder the program runs from: the install's name and this
        bool backupStays;
    };
    const Case cases[] = {
        {"a whole backup", [&](const QString&, const QString& backup) { wholeBackup(backup); }, "", false},
        {"a backup half removed (the marker goes last)",
         [](const QString&, const QString& backup) {
             // The program is already gone while the marker is still there. As the marker goes
             // last in a removal, a removal that was cut short can still be known as the updater's
             // own and finished at the next start.
             writeFile(backup + "/VERSION", "1.0.0\n");
             writeFile(backup + "/" + UpdateService::kInstallMarker, "x");
         },
         "", false},
        {"started from the whole backup", [&](const QString&, const QString& backup) { wholeBackup(backup); },
         UpdateService::kBackupSuffix, true},
        {"a link to the install at the backup's name",
         [](const QString& install, const QString& backup) { ASSERT_TRUE(QFile::link(install, backup)); }, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallFixture f;
        // Turns the fixture's install into the new version, as it is after the second rename. The
        // marker from the constructor stays, so the folder is whole.
        writeFile(f.installed + "/bin/ridgelark", "#!/bin/sh\necho new\n", true);
        writeFile(f.installed + "/VERSION", "2.0.0\n");
        const QString backup = f.installed + UpdateService::kBackupSuffix;
        c.leave(f.installed, backup);
        f.process->executable = f.installed + c.startedFrom + "/bin/ridgelark";
        UpdateService(f.d, f.clock, f.web, f.process, f.launcher, f.files, f.config).tidyAfterEarlierRuns();
        EXPECT_EQ(f.installedVersion(), QStringLiteral("2.0.0"));
        EXPECT_EQ(TestFiles::read(f.installed + "/bin/ridgelark"), QByteArray("#!/bin/sh\necho new\n"));
        EXPECT_TRUE(QFileInfo(f.installed + "/" + UpdateService::kInstallMarker).isFile());
        const QFileInfo left(backup);
        // exists() follows a link, so isSymLink is asked as well; a link whose target has gone
        // would otherwise look like a removed backup.
        EXPECT_EQ(left.exists() || left.isSymLink(), c.backupStays);
        // The backup had to stay while the program ran from it. Now the program runs from the
        // install, so the same backup is removed and the new version is still not touched.
        if (QString::fromLatin1(c.startedFrom) == UpdateService::kBackupSuffix) {
            // The next start from the install removes it.
            f.process->executable = f.installed + "/bin/ridgelark";
            UpdateService(f.d, f.clock, f.web, f.process, f.launcher, f.files, f.config).tidyAfterEarlierRuns();
            EXPECT_EQ(f.leftovers(), QStringList());
            EXPECT_EQ(f.installedVersion(), QStringLiteral("2.0.0"));
        }
    }
}

// Beside the install, only what an update makes is ever removed: a real folder on the install's
// file system that holds the install marker, and not the one the program runs from. Anything
// else under the two names stays whole, at start and when an update begins (which then stops),
// and the log says why.
TEST(UpdateInstallTest, WhatIsNotAnUpdatesOwnCopyStaysBesideTheInstall)
{
    // No marker, and one file in a folder below, so that a removal that went just one level deep
    // would be noticed as well.
    const auto userFolder = [](const QString& at) {
        writeFile(at + "/notes.txt", "mine");
        writeFile(at + "/photos/a.jpg", "mine");
    };
    const auto wholeInstall = [](const QString& at) {
        writeFile(at + "/bin/ridgelark", "#!/bin/sh\necho other\n", true);
        writeFile(at + "/VERSION", "1.0.0\n");
        writeFile(at + "/" + UpdateService::kInstallMarker, "x");
    };
    struct Case {
        const char* name;
        const char* suffix; // the name beside the install
        std::function<void(const QString& at, const QString& elsewhere)> arrange;
        const char* startedFrom; // the install's name and this
        // The reason expected in the log. It tells apart which of the rules kept the folder, as
        // the files alone look the same whichever rule applied.
        const char* why;
    };
    const Case cases[] = {
        {"a folder of the user's at the backup's name", UpdateService::kBackupSuffix,
         [&](const QString& at, const QString&) { userFolder(at); }, "",
         "it holds no Ridgelark install (no SELF_UPDATING_INSTALL file)"},
        {"a folder of the user's at the new copy's name", UpdateService::kStagingSuffix,
         [&](const QString& at, const QString&) { userFolder(at); }, "",
         "it holds no Ridgelark install (no SELF_UPDATING_INSTALL file)"},
        {"a whole copy at the new copy's name that the program runs from", UpdateService::kStagingSuffix,
         [&](const QString& at, const QString&) { wholeInstall(at); }, UpdateService::kStagingSuffix,
         "Ridgelark runs from it"},
        {"a link to a whole install elsewhere at the backup's name", UpdateService::kBackupSuffix,
         [&](const QString& at, const QString& elsewhere) {
             wholeInstall(elsewhere);
             ASSERT_TRUE(QFile::link(elsewhere, at));
         },
         "", "it is a link"},
        {"a folder of the user's at the install's name, started from a whole backup", "",
         [&](const QString& at, const QString&) {
             ASSERT_TRUE(QDir().rename(at, at + UpdateService::kBackupSuffix));
             userFolder(at);
         },
         UpdateService::kBackupSuffix, "it holds no Ridgelark install (no SELF_UPDATING_INSTALL file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallFixture f;
        // With an empty suffix this is the install's own name: in the last row the install is
        // first moved to the backup's name and the user's folder then takes its place.
        const QString at = f.installed + c.suffix;
        const QString elsewhere = f.root.filePath(QStringLiteral("elsewhere"));
        c.arrange(at, elsewhere);
        // Lists the files below both folders as path and content, so a lost, added or changed file
        // shows up in one comparison. It is sorted because the order in which a folder is read is
        // not fixed. A folder that does not exist adds nothing.
        const auto snapshot = [&] {
            QStringList files;
            for (const QString& folder : {at, elsewhere})
                for (QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
                    files << it.next() + "=" + QString::fromUtf8(TestFiles::read(it.filePath()));
            files.sort();
            return files;
        };
        const QStringList before = snapshot();
        ASSERT_FALSE(before.isEmpty());
        LogCapture log;
        f.process->executable = f.installed + c.startedFrom + "/bin/ridgelark";
        UpdateService(f.d, f.clock, f.web, f.process, f.launcher, f.files, f.config).tidyAfterEarlierRuns();
        EXPECT_EQ(snapshot(), before);
        EXPECT_TRUE(log.contains(QStringLiteral("Left %1 as it is: %2").arg(at, QString::fromUtf8(c.why)), "Update"))
            << log.messages().join("\n").toStdString();
        // The whole install the program runs from is as it was.
        EXPECT_EQ(TestFiles::read(f.installed + c.startedFrom + "/VERSION"), "1.0.0\n");
        // True for a non-empty text, thus for the rows in which the program runs from the backup
        // or from the new copy.
        if (*c.startedFrom)
            continue; // an update from there is not one of the install
        // An update stops before it copies anything.
        f.publish(QStringLiteral("2.0.0"), QStringLiteral("2.0.0"));
        f.checkAndInstall();
        // The refusal names the folder that is in the way. Nothing is moved aside to make room, so
        // the user has to decide what becomes of it.
        EXPECT_EQ(f.message(), QStringLiteral("Installation failed: %1 is in the way; move it elsewhere and try again").arg(at));
        EXPECT_EQ(snapshot(), before);
        EXPECT_EQ(f.installedVersion(), QStringLiteral("1.0.0"));
        EXPECT_TRUE(f.process->calls.isEmpty());
    }
}

// An update's copy is removed through the folder that was checked. A name swapped at the instant
// between the check and the removal (for a link to a folder of the user's, or for that folder
// itself) loses nothing: what took the name stays whole and the log says why, at start and when
// an update begins (which then stops).
TEST(UpdateInstallTest, ANameSwappedAfterTheCheckLosesNothing)
{
    struct Case {
        const char* name;
        const char* suffix;
        bool linkSwappedIn; // else the user's folder itself
        bool updating;      // else at start
    };
    const Case cases[] = {
        {"a link at the backup's name at start", UpdateService::kBackupSuffix, true, false},
        {"the user's folder at the new copy's name at start", UpdateService::kStagingSuffix, false, false},
        {"a link at the new copy's name when an update begins", UpdateService::kStagingSuffix, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InstallFixture f;
        const QString at = f.installed + c.suffix;
        // What an earlier update left there.
        writeFile(at + "/VERSION", "1.0.0\n");
        writeFile(at + "/bin/ridgelark", "#!/bin/sh\necho old\n", true);
        writeFile(at + "/" + UpdateService::kInstallMarker, "x");
        const QString user = f.root.filePath(QStringLiteral("user"));
        writeFile(user + "/notes.txt", "mine");
        writeFile(user + "/photos/a.jpg", "mine");
        const QString aside = f.root.filePath(QStringLiteral("aside"));
        bool swapped = false;
        f.files.beforeRemoval = [&](const QString& path) {
            // The hook is called for other folders too, so it waits for the one under test. It
            // acts a single time, as a second exchange would put the names back and undo the swap.
            if (swapped || path != at)
                return;
            swapped = true;
            if (c.linkSwappedIn) {
                ASSERT_TRUE(QFile::link(user, aside));
            }
            const QString other = c.linkSwappedIn ? aside : user;
            // Exchanges the two names in one step, so that `at` is at no moment missing.
            // Afterwards the user's folder or the link stands at `at`, and the update's copy has
            // the other name. A plain rename could not replace a folder that holds files.
            ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(at).constData(), AT_FDCWD,
                                  QFile::encodeName(other).constData(), RENAME_EXCHANGE),
                      0);
        };
        LogCapture log;
        if (c.updating) {
            f.publish(QStringLiteral("2.0.0"), QStringLiteral("2.0.0"));
            f.checkAndInstall();
            EXPECT_EQ(f.message(),
                      QStringLiteral("Installation failed: %1 is in the way; move it elsewhere and try again").arg(at));
        } else {
            UpdateService(f.d, f.clock, f.web, f.process, f.launcher, f.files, f.config).tidyAfterEarlierRuns();
        }
        // Shows that the hook ran for this folder. Without the swap the later checks would
        // describe an ordinary removal.
        ASSERT_TRUE(swapped);
        // The user's files are whole, at the name that was swapped (through the link or not).
        EXPECT_EQ(QFileInfo(at).isSymLink(), c.linkSwappedIn);
        // Where a link was swapped in, these reads go through it into the user's folder; where the
        // folder itself was, they read it directly. In both cases a removal that followed the name
        // would have taken these files.
        EXPECT_EQ(TestFiles::read(at + "/notes.txt"), "mine");
        EXPECT_EQ(TestFiles::read(at + "/photos/a.jpg"), "mine");
        EXPECT_TRUE(log.contains(QStringLiteral("Could not remove all of %1: %1 changed while it was being removed; "
                                                "what is there now was left as it is")
                                     .arg(at),
                                 "Update"))
            << log.messages().join("\n").toStdString();
        EXPECT_EQ(f.installedVersion(), QStringLiteral("1.0.0"));
        EXPECT_TRUE(f.process->calls.isEmpty());
    }
}

// A folder mounted beside the install or inside an update's copy belongs to another file system:
// it is never emptied, whatever it holds.
TEST(UpdateInstallTest, MountedFoldersBesideTheInstallAreNeverEmptied)
{
    const auto wholeInstall = [](const QString& at) {
        writeFile(at + "/bin/ridgelark", "#!/bin/sh\necho old\n", true);
        writeFile(at + "/VERSION", "1.0.0\n");
        writeFile(at + "/" + UpdateService::kInstallMarker, "x");
    };
    {
        SCOPED_TRACE("a whole install mounted at the backup's name");
        InstallFixture f;
        const QString elsewhere = f.root.filePath(QStringLiteral("elsewhere"));
        // Holds the marker and would pass for an update's own copy, so the mount is the one thing
        // left that can keep it from being removed.
        wholeInstall(elsewhere);
        const QString backup = f.installed + UpdateService::kBackupSuffix;
        ASSERT_TRUE(QDir().mkpath(backup));
        const BindMount mount(elsewhere, backup);
        // Where the system does not allow the mount, the skip ends the whole test, the second
        // block included. That block can therefore insist that its mount works.
        if (!mount.mounted())
            GTEST_SKIP() << mount.why().toStdString();
        LogCapture log;
        UpdateService(f.d, f.clock, f.web, f.process, f.launcher, f.files, f.config).tidyAfterEarlierRuns();
        EXPECT_EQ(TestFiles::read(elsewhere + "/VERSION"), "1.0.0\n");
        EXPECT_TRUE(QFileInfo(elsewhere + "/bin/ridgelark").isFile());
        EXPECT_TRUE(log.contains(
            QStringLiteral("Left %1 as it is: it is a mount point or on another device than the install").arg(backup)))
            << log.messages().join("\n").toStdString();
    }
    {
        SCOPED_TRACE("a folder mounted inside the backup an update left");
        InstallFixture f;
        const QString elsewhere = f.root.filePath(QStringLiteral("elsewhere"));
        writeFile(elsewhere + "/notes.txt", "mine");
        const QString backup = f.installed + UpdateService::kBackupSuffix;
        wholeInstall(backup);
        ASSERT_TRUE(QDir().mkpath(backup + "/share/mounted"));
        const BindMount mount(elsewhere, backup + "/share/mounted");
        ASSERT_TRUE(mount.mounted()) << mount.why().toStdString();
        LogCapture log;
        UpdateService(f.d, f.clock, f.web, f.process, f.launcher, f.files, f.config).tidyAfterEarlierRuns();
        EXPECT_EQ(TestFiles::read(elsewhere + "/notes.txt"), "mine");
        // The backup is the updater's own, so the removal goes ahead around the mount: the
        // program's folder is gone, the mounted folder keeps its file, and the log names the place
        // that was left.
        EXPECT_FALSE(QFileInfo::exists(backup + "/bin"));
        EXPECT_TRUE(log.contains(QStringLiteral("Could not remove all of %1: %1/share/mounted is a mount point; it "
                                                "was left as it is")
                                     .arg(backup)))
            << log.messages().join("\n").toStdString();
        EXPECT_EQ(f.installedVersion(), QStringLiteral("1.0.0"));
    }
}

TEST(UpdateInstallTest, StartRemovesWhatAnEarlierUpdateLeftUnlessOneIsRunning)
{
    InstallFixture f;
    // Leaves four things: the archive, an unpacked folder, a partial download and the new copy
    // beside the install. The count of 4 further down rests on this.
    const auto leave = [&] {
        writeFile(f.work + "/Ridgelark-update.tar.gz", QByteArray(4096, 'a'));
        writeFile(f.work + "/unpacked-Ab12Cd/Ridgelark/bin/ridgelark", "x", true);
        writeFile(f.work + "/0b8e-partial.tar.gz", "x");
        // The new version's copy beside the install, half made.
        writeFile(f.installed + UpdateService::kStagingSuffix + "/" + UpdateService::kInstallMarker, "x");
    };
    leave();
    UpdateService(f.d, f.clock, f.web, f.process, f.launcher, f.files, f.config).tidyAfterEarlierRuns();
    EXPECT_EQ(f.leftovers(), QStringList());

    // Another copy of the program, updating through the same folder, holds its lock.
    leave();
    // The lock is taken on the work folder itself and not on a file in it. flock locks belong to
    // the open file, so the service's own opening of the folder conflicts with this one although
    // both are in the same process.
    const int held = ::open(QFile::encodeName(f.work).constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    UpdateService(f.d, f.clock, f.web, f.process, f.launcher, f.files, f.config).tidyAfterEarlierRuns();
    // Nothing was removed while the lock was held, neither in the work folder nor beside the
    // install, because the leftovers may be the other copy's update in progress.
    EXPECT_EQ(f.leftovers().size(), 4);
    EXPECT_TRUE(f.leftovers().contains(UpdateService::kStagingSuffix));
    ::close(held);
    EXPECT_EQ(f.installedVersion(), QStringLiteral("1.0.0"));
}

TEST(UpdateInstallTest, CancelStopsTheDownloadForGood)
{
    InstallFixture f;
    f.publish(QStringLiteral("2.0.0"), QStringLiteral("2.0.0"));
    LocalHttpServer::Answer slow{200, f.archive, "application/gzip"};
    // Keeps the answer back long enough for the cancel to fall between the request and its answer.
    // The wait of 600 ms below is twice as long, so a late answer would have arrived and shown
    // itself.
    slow.delayMs = 300;
    f.server.setAnswer("/dl/r.tar.gz", slow);
    f.service = std::make_unique<UpdateService>(f.d, f.clock, f.web, f.process, f.launcher, f.files, f.config);
    f.service->checkForUpdates();
    ASSERT_TRUE(waitUntil([&] { return f.service->state().phase == Phase::available; }));
    f.service->downloadAndInstall();
    EXPECT_EQ(f.service->state().phase, Phase::downloading);
    // Cancels only once the request has reached the server, so the test covers a download that is
    // under way and not one that has yet to start.
    ASSERT_TRUE(waitUntil([&] { return f.server.requestCount("/dl/r.tar.gz") == 1; }));
    f.service->cancelDownload();
    EXPECT_EQ(f.service->state(), UpdateService::State{});
    spinEventLoop(600);
    // Checked a second time after the wait: the late answer must neither bring back the
    // downloading phase nor turn the cancel into an error.
    EXPECT_EQ(f.service->state(), UpdateService::State{});
    EXPECT_EQ(f.service->downloadProgress(), 0.0);
    EXPECT_EQ(f.installedVersion(), QStringLiteral("1.0.0"));
    EXPECT_EQ(f.leftovers(), QStringList());

    // Without a download address the install is refused at once.
    UpdateService fresh(f.d, f.clock, f.web, f.process, f.launcher, f.files, f.config);
    // This service has not checked, and the address found by the other one is not shared through
    // the store, so it has nothing to download and says so without waiting for the event loop.
    fresh.downloadAndInstall();
    EXPECT_EQ(fresh.state(), UpdateService::State::error(QStringLiteral("No download URL available")));
}

} // namespace
