#include "Platform/WindowSystem/WaylandSelectionReader.h"
#include "support/ClipboardOwnerProcess.h"
#include "support/PrivateSway.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <future>
#include <memory>
#include <vector>
#include <gtest/gtest.h>

namespace {

using ClipboardReaderTests::countingLines;
using ClipboardReaderTests::kLimit;
using ClipboardReaderTests::readOnce;
using ClipboardReaderTests::testLimits;

// The Wayland clipboard owner program on the test's compositor, once it holds the selection.
struct Owner : ClipboardReaderTests::Owner {
    Owner(const QByteArray& display, const QStringList& args)
        : ClipboardReaderTests::Owner(QStringLiteral(RIDGELARK_WAYLAND_CLIPBOARD_OWNER), QStringLiteral("WAYLAND_DISPLAY"), display, args)
    {
    }
};

} // namespace

// Owners of every kind, one after another, read by one reader: the forms of plain text and the
// secret hint, texts sent in pieces, texts over the limit, and owners that stall or never answer
// (the read fails and the next owner is read as well).
TEST(WaylandSelectionReader, ReadsWhatTheOwnerSendsAndGivesUpOnOwnersThatDoNot)
{
    PrivateSway sway;
    if (sway.display.isEmpty())
        GTEST_SKIP() << "no sway";
    WaylandSelectionReader reader(sway.display, {}, {}, testLimits());
    ASSERT_TRUE(reader.following());

    const std::optional<ClipboardContent> empty = readOnce(reader);
    ASSERT_TRUE(empty) << "no owner at all";
    EXPECT_FALSE(empty->text);

    const QString accents = QString::fromUtf8("caf\u00e9 \u2713 na\u00efve");
    const QString piece = QStringLiteral("65536");
    const struct {
        const char* name;
        QStringList args;
        std::optional<QString> text; // nullopt: the read fails
        bool hasText = true;
        bool secret = false;
    } cases[] = {
        {"UTF-8", {"--text", accents}, accents},
        {"Latin-1 only", {"--text", "caf\u00e9", "--types", "STRING"}, QString::fromUtf8("caf\u00e9")},
        {"UTF-8 as UTF8_STRING", {"--text", accents, "--types", "UTF8_STRING"}, accents},
        {"UTF-8 before Latin-1", {"--text", accents, "--types", "image/png,STRING,text/plain;charset=utf-8"}, accents},
        {"a secret", {"--text", "s3cret", "--secret"}, QStringLiteral("s3cret"), true, true},
        {"no plain-text form", {"--types", "image/png"}, QString(), false},
        {"in pieces", {"--bytes", "1500000", "--piece", piece}, countingLines(1'500'000)},
        {"in pieces up to the limit", {"--bytes", QString::number(kLimit), "--piece", piece}, countingLines(kLimit)},
        {"in one piece over the limit", {"--bytes", QString::number(kLimit + 1)}, std::nullopt},
        {"in pieces over the limit", {"--bytes", QString::number(kLimit + 1), "--piece", piece}, std::nullopt},
        {"stalls halfway", {"--bytes", "1000000", "--piece", piece, "--stall-after", "3"}, std::nullopt},
        {"never answers", {"--stall-after", "0"}, std::nullopt},
        {"after them, a short text", {"--text", "last"}, QStringLiteral("last")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner(sway.display, c.args);
        ASSERT_TRUE(owner.owning) << owner.output().toStdString();
        const std::optional<ClipboardContent> content = readOnce(reader);
        if (!c.text) {
            EXPECT_FALSE(content) << "read " << (content && content->text ? content->text->size() : -1) << " characters";
            continue;
        }
        ASSERT_TRUE(content) << owner.output().toStdString();
        EXPECT_EQ(content->secret, c.secret);
        ASSERT_EQ(content->text.has_value(), c.hasText);
        if (c.hasText) {
            EXPECT_EQ(content->text->size(), c.text->size());
            EXPECT_TRUE(*content->text == *c.text) << content->text->left(60).toStdString();
        }
    }
}

// The selection found at the start is read but is no change; every later one is, but for those
// that offer the program's own type.
TEST(WaylandSelectionReader, TellsOfEveryNewSelectionButTheStartsAndItsOwn)
{
    PrivateSway sway;
    if (sway.display.isEmpty())
        GTEST_SKIP() << "no sway";
    Owner before(sway.display, {"--text", "before"});
    ASSERT_TRUE(before.owning);
    std::atomic<int> changes{0};
    const QByteArray own = "application/x-test-own-copy";
    WaylandSelectionReader reader(sway.display, [&changes] { ++changes; }, own, testLimits());
    ASSERT_TRUE(reader.following());
    const std::optional<ClipboardContent> atStart = readOnce(reader);
    ASSERT_TRUE(atStart && atStart->text);
    EXPECT_EQ(*atStart->text, QStringLiteral("before"));

    const struct {
        const char* text;
        QStringList types;
        int changes; // after the reader read it
    } copies[] = {
        {"first", {}, 1},
        {"ours", {"--types", "text/plain;charset=utf-8," + QString::fromLatin1(own)}, 1},
        {"second", {}, 2},
    };
    // Each owner stays until the next takes the selection: an owner that ended would empty it.
    std::vector<std::unique_ptr<Owner>> owners;
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.text);
        owners.push_back(std::make_unique<Owner>(sway.display, QStringList{"--text", copy.text} + copy.types));
        ASSERT_TRUE(owners.back()->owning);
        const std::optional<ClipboardContent> content = readOnce(reader);
        ASSERT_TRUE(content && content->text);
        EXPECT_EQ(*content->text, QString::fromLatin1(copy.text));
        EXPECT_EQ(changes.load(), copy.changes);
    }
}

// Without a compositor the reader follows nothing and every read fails.
TEST(WaylandSelectionReader, WithoutACompositorFollowsNothing)
{
    WaylandSelectionReader reader("/nonexistent/wayland-socket", {});
    EXPECT_FALSE(reader.following());
    EXPECT_FALSE(readOnce(reader));
}

// A reader that ends while an owner keeps it waiting leaves at once and calls nobody.
TEST(WaylandSelectionReader, EndingInTheMiddleOfAReadCallsNobody)
{
    PrivateSway sway;
    if (sway.display.isEmpty())
        GTEST_SKIP() << "no sway";
    Owner owner(sway.display, {"--stall-after", "0"});
    ASSERT_TRUE(owner.owning);
    auto called = std::make_shared<std::atomic<bool>>(false);
    {
        WaylandSelectionReader::Limits limits = testLimits();
        limits.quiet = limits.whole = std::chrono::minutes(10);
        WaylandSelectionReader reader(sway.display, {}, {}, limits);
        reader.read([called](std::optional<ClipboardContent>) { *called = true; });
        reader.read([called](std::optional<ClipboardContent>) { *called = true; });
        ASSERT_TRUE(owner.waitFor("STALLING"));
    }
    EXPECT_FALSE(*called);
}
