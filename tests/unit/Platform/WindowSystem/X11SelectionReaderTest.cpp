#include "Platform/WindowSystem/X11SelectionReader.h"
#include "support/ClipboardOwnerProcess.h"
#include "support/PrivateXServer.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <atomic>
#include <future>
#include <gtest/gtest.h>

namespace {

using ClipboardReaderTests::countingLines;
using ClipboardReaderTests::kLimit;
using ClipboardReaderTests::readOnce;
using ClipboardReaderTests::testLimits;

// The clipboard owner program on the test's X server, once it holds the selection.
struct Owner : ClipboardReaderTests::Owner {
    Owner(const QByteArray& display, const QStringList& args)
        : ClipboardReaderTests::Owner(QStringLiteral(RIDGELARK_CLIPBOARD_OWNER), QStringLiteral("DISPLAY"), display, args)
    {
    }
};

} // namespace

// Owners of every kind, one after another, read by one reader: the forms of plain text and the
// secret hint, texts sent in pieces, texts over the limit, and owners that stall, die or never
// answer (the read fails and the next owner is read as well).
TEST(X11SelectionReader, ReadsWhatTheOwnerSendsAndGivesUpOnOwnersThatDoNot)
{
    PrivateXServer server;
    if (server.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    X11SelectionReader reader(server.display, testLimits());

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
        {"Latin-1 only", {"--text", "caf\u00e9", "--targets", "STRING"}, QString::fromUtf8("caf\u00e9")},
        {"UTF-8 as text/plain", {"--text", accents, "--targets", "text/plain;charset=utf-8"}, accents},
        {"UTF-8 before Latin-1", {"--text", accents, "--targets", "image/png,STRING,UTF8_STRING"}, accents},
        {"a secret", {"--text", "s3cret", "--secret"}, QStringLiteral("s3cret"), true, true},
        {"no plain-text form", {"--targets", "image/png"}, QString(), false},
        {"in pieces", {"--bytes", "1500000", "--piece", piece}, countingLines(1'500'000)},
        {"in pieces up to the limit", {"--bytes", QString::number(kLimit), "--piece", piece}, countingLines(kLimit)},
        {"in one piece over the limit", {"--bytes", QString::number(kLimit + 1)}, std::nullopt},
        {"in pieces over the limit", {"--bytes", QString::number(kLimit + 1), "--piece", piece}, std::nullopt},
        {"stalls halfway", {"--bytes", "1000000", "--piece", piece, "--stall-after", "3"}, std::nullopt},
        {"dies halfway", {"--bytes", "1000000", "--piece", piece, "--die-after", "3"}, std::nullopt},
        {"never answers", {"--silent"}, std::nullopt},
        {"after them, a short text", {"--text", "last"}, QStringLiteral("last")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner(server.display, c.args);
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

// A reader that ends while an owner keeps it waiting leaves at once and calls nobody.
TEST(X11SelectionReader, EndingInTheMiddleOfAReadCallsNobody)
{
    PrivateXServer server;
    if (server.display.isEmpty())
        GTEST_SKIP() << "no Xvfb";
    Owner owner(server.display, {"--silent"});
    ASSERT_TRUE(owner.owning);
    auto called = std::make_shared<std::atomic<bool>>(false);
    {
        X11SelectionReader::Limits limits = testLimits();
        limits.quiet = limits.whole = std::chrono::minutes(10);
        X11SelectionReader reader(server.display, limits);
        reader.read([called](std::optional<ClipboardContent>) { *called = true; });
        reader.read([called](std::optional<ClipboardContent>) { *called = true; });
        ASSERT_TRUE(owner.waitFor("REQUEST TARGETS"));
    }
    EXPECT_FALSE(*called);
}
