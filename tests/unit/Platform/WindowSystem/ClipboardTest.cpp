#include "Platform/WindowSystem/Clipboard.h"

#include <gtest/gtest.h>

// What the program writes is read back the way another program's clipboard history sees it: a
// secret carries the password manager's hint, a plain text does not.
TEST(SystemClipboard, ASecretIsReadBackAsSecretAndAPlainTextIsNot)
{
    const auto clipboard = Clipboard::system();
    const qint64 before = clipboard->changeCount();
    clipboard->writeSecret(QStringLiteral("s3cret-Pass"));
    ClipboardContent content = clipboard->read();
    EXPECT_EQ(content.text, QStringLiteral("s3cret-Pass"));
    EXPECT_TRUE(content.secret);

    clipboard->writeText(QStringLiteral("plain"));
    content = clipboard->read();
    EXPECT_EQ(content.text, QStringLiteral("plain"));
    EXPECT_FALSE(content.secret);
    EXPECT_EQ(clipboard->changeCount(), before + 2);
}
