#include "Services/ClipboardStore.h"
#include "support/MediaFakes.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
struct Fixture {
    std::shared_ptr<FakeClipboard> clipboard = [] {
        auto c = std::make_shared<FakeClipboard>();
        c->copyFromElsewhere(QString("there before"));
        return c;
    }();
    ClipboardStore store{clipboard};

    void copy(std::optional<QString> text, bool secret = false)
    {
        clipboard->copyFromElsewhere(std::move(text), secret);
        store.capture();
    }
};
} // namespace

TEST(ClipboardStoreTest, RecordsNewCopiesNewestFirstWithoutRepeats)
{
    Fixture f;
    f.store.capture();
    EXPECT_TRUE(f.store.history().isEmpty()) << "what was there at the start is not taken";

    struct Step {
        std::optional<QString> copied;
        bool secret;
        QStringList history;
    };
    const QString composed = QString::fromUtf8("caf\u00e9"), decomposed = QString::fromUtf8("cafe\u0301");
    const Step steps[] = {
        {QString("a"), false, {"a"}},
        {QString("b"), false, {"b", "a"}},
        {QString("a"), false, {"a", "b"}},
        {std::nullopt, false, {"a", "b"}},         // an image alone: no plain text
        {QString(""), false, {"a", "b"}},          // an empty text
        {QString("hunter2"), true, {"a", "b"}},    // marked secret by its owner
        {composed, false, {composed, "a", "b"}},
        {decomposed, false, {decomposed, "a", "b"}}, // the same text in decomposed form
    };
    for (const Step& s : steps) {
        f.copy(s.copied, s.secret);
        EXPECT_EQ(f.store.history(), s.history) << (s.copied ? s.copied->toStdString() : "(none)");
    }

    // Two copies between two looks: only the later one; an unchanged clipboard is not read again.
    f.clipboard->copyFromElsewhere(QString("x"));
    f.clipboard->copyFromElsewhere(QString("y"));
    f.store.capture();
    const int reads = f.clipboard->reads;
    f.store.capture();
    EXPECT_EQ(f.clipboard->reads, reads);
    EXPECT_EQ(f.store.history().first(), "y");
    EXPECT_FALSE(f.store.history().contains("x"));
}

TEST(ClipboardStoreTest, KeepsTheTwelveNewest)
{
    Fixture f;
    for (int i = 1; i <= 13; ++i)
        f.copy(QString::number(i));
    ASSERT_EQ(f.store.history().size(), ClipboardStore::kMaxItems);
    EXPECT_EQ(f.store.history().first(), "13");
    EXPECT_EQ(f.store.history().last(), "2");
}

TEST(ClipboardStoreTest, CopyingBackKeepsTheOrderUntilSomebodyElseCopiesIt)
{
    Fixture f;
    f.copy(QString("one"));
    f.copy(QString("two"));
    f.copy(QString("three"));
    QSignalSpy changed(&f.store, &ClipboardStore::historyChanged);

    f.store.copy("one");
    EXPECT_EQ(f.clipboard->content.text, QString("one"));
    f.store.capture();
    EXPECT_EQ(f.store.history(), QStringList({"three", "two", "one"}));
    EXPECT_EQ(changed.count(), 0);

    f.copy(QString("one")); // the same text copied again elsewhere: the count rose
    EXPECT_EQ(f.store.history(), QStringList({"one", "three", "two"}));
}
