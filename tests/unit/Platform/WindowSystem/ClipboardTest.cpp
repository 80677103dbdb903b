#include "Platform/WindowSystem/Clipboard.h"
#include "support/LocalHttpServer.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {
// What a read of `clipboard` hands back on the main thread.
std::optional<ClipboardContent> readNow(Clipboard& clipboard)
{
    QObject context;
    std::optional<std::optional<ClipboardContent>> got;
    clipboard.read(&context, [&](std::optional<ClipboardContent> content) { got = std::move(content); });
    EXPECT_FALSE(got) << "answered within the call";
    EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
    return got.value_or(std::nullopt);
}
} // namespace

// What the program writes is read back the way another program's clipboard history sees it: a
// secret carries the password manager's hint, a plain text does not.
TEST(SystemClipboard, ASecretIsReadBackAsSecretAndAPlainTextIsNot)
{
    const auto clipboard = Clipboard::system();
    const qint64 before = clipboard->changeCount();
    clipboard->writeSecret(QStringLiteral("s3cret-Pass"));
    std::optional<ClipboardContent> content = readNow(*clipboard);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->text, QStringLiteral("s3cret-Pass"));
    EXPECT_TRUE(content->secret);

    clipboard->writeText(QStringLiteral("plain"));
    content = readNow(*clipboard);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->text, QStringLiteral("plain"));
    EXPECT_FALSE(content->secret);
    EXPECT_EQ(clipboard->changeCount(), before + 2);
}

// A reader that is gone when the answer comes is not called.
TEST(SystemClipboard, AnAnswerForAReaderThatLeftIsDropped)
{
    const auto clipboard = Clipboard::system();
    clipboard->writeText(QStringLiteral("x"));
    bool called = false;
    {
        QObject context;
        clipboard->read(&context, [&](std::optional<ClipboardContent>) { called = true; });
    }
    QObject later;
    bool laterCalled = false;
    clipboard->read(&later, [&](std::optional<ClipboardContent>) { laterCalled = true; });
    ASSERT_TRUE(waitUntil([&] { return laterCalled; }));
    EXPECT_FALSE(called);
}
