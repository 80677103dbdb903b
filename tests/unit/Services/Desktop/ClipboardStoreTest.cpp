#include "Services/Desktop/ClipboardStore.h"
#include "support/LocalHttpServer.h"
#include "support/MediaFakes.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
QByteArray sha256(const QString& text)
{
    return QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t))),
        QCryptographicHash::Sha256);
}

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
        // A long text joins the history once its composed form is ready.
        EXPECT_TRUE(waitUntil([&] { return !store.isRecording(); }, 60000));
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

// The clipboard's owner answers when it answers: the store asks once at a time, a change made
// while it waits is read by the first look after the answer, and a read that failed records
// nothing and is not asked again. An answer for a store that is gone reaches nobody.
TEST(ClipboardStoreTest, ReadsOneAtATimeAndAFailedReadRecordsNothing)
{
    Fixture f;
    f.clipboard->holdReads = true;
    const auto text = [](const char* t) { return ClipboardContent{QString(t), false}; };

    f.clipboard->copyFromElsewhere(QString("a"));
    f.store.capture();
    f.clipboard->copyFromElsewhere(QString("b"));
    f.store.capture();
    EXPECT_EQ(f.clipboard->reads, 1) << "a second read while the first is under way";
    EXPECT_TRUE(f.store.isRecording());
    f.clipboard->answer(text("a"));
    EXPECT_EQ(f.store.history(), QStringList{"a"});
    EXPECT_FALSE(f.store.isRecording());

    f.store.capture();
    EXPECT_EQ(f.clipboard->reads, 2) << "the change made during the read";
    f.clipboard->answer(std::nullopt);
    EXPECT_EQ(f.store.history(), QStringList{"a"});
    EXPECT_FALSE(f.store.isRecording());
    f.store.capture();
    EXPECT_EQ(f.clipboard->reads, 2) << "a failed read asked again";

    f.clipboard->copyFromElsewhere(QString("c"));
    f.store.capture();
    f.clipboard->answer(text("c"));
    EXPECT_EQ(f.store.history(), QStringList({"c", "a"}));

    {
        ClipboardStore gone(f.clipboard);
        f.clipboard->copyFromElsewhere(QString("d"));
        gone.capture();
    }
    f.clipboard->answer(text("d"));
    EXPECT_EQ(f.store.history(), QStringList({"c", "a"}));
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

    EXPECT_TRUE(f.store.copy(f.store.entries().at(2)));
    EXPECT_EQ(f.clipboard->content.text, QString("one"));
    f.store.capture();
    EXPECT_EQ(f.store.history(), QStringList({"three", "two", "one"}));
    EXPECT_EQ(changed.count(), 0);

    f.copy(QString("one")); // the same text copied again elsewhere: the count rose
    EXPECT_EQ(f.store.history(), QStringList({"one", "three", "two"}));
}

TEST(ClipboardStoreTest, TheTileIsGivenABoundedStartOfTheFirstLine)
{
    const QString x200(ClipboardStore::kShownChars, 'x');
    const QString ellipsis(QChar(0x2026));
    const QString emoji = QString::fromUtf8("\U0001F600");
    const struct {
        QString text;
        QString shown;
    } cases[] = {
        {"short", "short"},
        {"first\nsecond", "first"},
        {"\r\n\nafter the breaks\nnext", "after the breaks"},
        {"a\tb", "a b"},
        {x200, x200},
        {x200 + "\nnext line", x200},
        {x200 + "y", x200 + ellipsis},
        {x200.left(ClipboardStore::kShownChars - 1) + emoji, x200.left(ClipboardStore::kShownChars - 1) + ellipsis},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClipboardStore::shownLine(c.text), c.shown) << c.text.left(40).toStdString();
}

// What a copied text is compared by: one key for every spelling of the same characters, in
// composed and decomposed form, whatever the order of its combining marks.
TEST(ClipboardStoreTest, OneKeyForComposedAndDecomposedSpellings)
{
    const struct {
        const char* name;
        QString composed;
        QString other;
    } cases[] = {
        {"acute accent", QString::fromUtf8("caf\u00e9"), QString::fromUtf8("cafe\u0301")},
        {"two marks in either order", QString::fromUtf8("\u1ead"), QString::fromUtf8("a\u0302\u0323")},
        {"Hangul syllable from its letters", QString::fromUtf8("\ud55c"), QString::fromUtf8("\u1112\u1161\u11ab")},
        {"the angstrom sign", QString::fromUtf8("\u00c5"), QString::fromUtf8("\u212b")},
        {"emoji with a skin tone beside accents", QString::fromUtf8("\U0001F44D\U0001F3FD \u00fc"),
         QString::fromUtf8("\U0001F44D\U0001F3FD u\u0308")},
        {"plain text", QStringLiteral("plain"), QStringLiteral("plain")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ClipboardStore::comparisonKey(c.other), c.composed);
        EXPECT_EQ(ClipboardStore::comparisonKey(c.composed), c.composed);
        EXPECT_EQ(ClipboardStore::comparisonKey(c.other), c.other.normalized(QString::NormalizationForm_C));
        EXPECT_EQ(ClipboardStore::comparisonDigest(c.other), ClipboardStore::comparisonDigest(c.composed));
        EXPECT_EQ(ClipboardStore::comparisonDigest(c.composed), sha256(c.composed));
    }
    EXPECT_NE(ClipboardStore::comparisonDigest(QStringLiteral("plain")), ClipboardStore::comparisonDigest(QStringLiteral("plane")));
    // A lone half of a surrogate pair stays as it is.
    const QString lone = QString(QChar(0xd800)) + QString::fromUtf8("e\u0301");
    EXPECT_EQ(ClipboardStore::comparisonKey(lone), QString(QChar(0xd800)) + QString::fromUtf8("\u00e9"));
}

// Marks stacked on one letter by the thousand, in an order that is not the canonical one: sorting
// them costs the square of their number, so such a letter stays as it was copied while the text
// around it is composed; up to 30 marks on a letter are still put in order. The key of a key is
// the key itself.
TEST(ClipboardStoreTest, MarksStackedOnOneLetterStayAsCopied)
{
    const auto marks = [](int pairs) { return QString::fromUtf8("\u0301\u032f").repeated(pairs); };
    const QString e = QString::fromUtf8("e\u0301");
    const QString composedE = QString::fromUtf8("\u00e9");
    const struct {
        const char* name;
        QString text;
        QString key;
    } cases[] = {
        {"30 marks are put in order", e + QStringLiteral("a") + marks(15) + e,
         (e + QStringLiteral("a") + marks(15) + e).normalized(QString::NormalizationForm_C)},
        {"31 marks stay", e + QStringLiteral("a") + marks(15) + QChar(0x301) + e,
         composedE + QStringLiteral("a") + marks(15) + QChar(0x301) + composedE},
        {"at the start and the end", marks(20) + e + QStringLiteral("b") + marks(20),
         marks(20) + composedE + QStringLiteral("b") + marks(20)},
        {"half a million", QStringLiteral("a") + marks(256 * 1024) + e,
         QStringLiteral("a") + marks(256 * 1024) + composedE},
        // Long enough to be digested in pieces: a piece ends at a boundary, never between a
        // letter and its marks, also where the pieces' length falls inside a letter's marks.
        {"pieces around letters", e.repeated(ClipboardStore::kInlineKeyChars),
         composedE.repeated(ClipboardStore::kInlineKeyChars)},
        {"pieces around stacked marks",
         QStringLiteral("x").repeated(ClipboardStore::kInlineKeyChars - 3) + e + marks(20) + e.repeated(40'000),
         QStringLiteral("x").repeated(ClipboardStore::kInlineKeyChars - 3) + e + marks(20) + composedE.repeated(40'000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString key = ClipboardStore::comparisonKey(c.text);
        EXPECT_TRUE(key == c.key);
        EXPECT_TRUE(ClipboardStore::comparisonKey(key) == key);
        EXPECT_EQ(ClipboardStore::comparisonDigest(c.text), sha256(c.key));
    }
}

// Megabytes of decomposed accents on the clipboard: their composed form is worked out away from
// the panel's thread, which goes on with its events (one posted before the capture is handled
// before the text is recorded); then the text counts as the same entry as its composed spelling,
// and a copy back puts the exact characters that were copied on the clipboard.
TEST(ClipboardStoreTest, ALongDecomposedTextIsComposedAwayFromThePanel)
{
    Fixture f;
    const QString decomposed = QString::fromUtf8("e\u0301").repeated(ClipboardStore::kMaxWholeChars / 2);
    const QString composed = QString(QChar(0x00e9)).repeated(ClipboardStore::kMaxWholeChars / 2);
    f.copy(QStringLiteral("before"));

    bool posted = false;
    QObject poster; // a call still waiting when the test ends goes with it
    QMetaObject::invokeMethod(&poster, [&] { posted = true; }, Qt::QueuedConnection);
    bool postedFirst = false;
    QObject::connect(&f.store, &ClipboardStore::historyChanged, &f.store, [&] { postedFirst = posted; });
    f.clipboard->copyFromElsewhere(decomposed);
    f.store.capture();
    EXPECT_TRUE(f.store.isRecording());
    EXPECT_EQ(f.store.history(), QStringList{"before"});
    // Copied while the long one is still being composed: it comes after it.
    f.clipboard->copyFromElsewhere(QStringLiteral("after"));
    f.store.capture();
    ASSERT_TRUE(waitUntil([&] { return !f.store.isRecording(); }, 60000));
    EXPECT_TRUE(postedFirst);
    ASSERT_EQ(f.store.history().size(), 3);
    EXPECT_EQ(f.store.history().at(0), QStringLiteral("after"));
    EXPECT_EQ(f.store.history().at(1), decomposed);
    EXPECT_EQ(f.store.entries().at(1).shown, ClipboardStore::shownLine(decomposed));

    f.copy(composed);
    EXPECT_EQ(f.store.history(), QStringList({composed, "after", "before"}));
    f.copy(decomposed);
    EXPECT_TRUE(f.store.copy(f.store.entries().first()));
    EXPECT_EQ(f.clipboard->content.text, decomposed);
}

// A text of 50 MB is cut as it is recorded: its entry keeps the bounded start of its first line
// that the tile shows and the size of the whole copy, and is compared by the whole text, so the
// same text copied again moves to the front. It is never put back on the clipboard as if the start
// were the copy.
TEST(ClipboardStoreTest, AHugeTextIsKeptCutAndNotCopiedBack)
{
    Fixture f;
    QString huge = QString(QStringLiteral("0123456789")).repeated(5 * 1024 * 1024);
    huge[100'000] = QLatin1Char('\n');
    f.copy(huge);
    for (int i = 1; i < ClipboardStore::kMaxItems; ++i)
        f.copy(QString::number(i));
    f.copy(huge); // the same text again moves to the front
    ASSERT_EQ(f.store.entries().size(), ClipboardStore::kMaxItems);
    const ClipboardStore::Entry& entry = f.store.entries().first();
    EXPECT_TRUE(entry.cut);
    EXPECT_TRUE(entry.text.isEmpty());
    EXPECT_EQ(entry.shown, ClipboardStore::shownLine(huge));
    EXPECT_EQ(entry.bytes, huge.size());
    EXPECT_EQ(f.store.history().first(), entry.shown);
    EXPECT_EQ(f.store.history().count(entry.shown), 1);
    EXPECT_LE(f.store.heldChars(), 12 * (ClipboardStore::kShownChars + 1));

    f.copy(QStringLiteral("last"));
    EXPECT_FALSE(f.store.copy(f.store.entries().at(1)));
    EXPECT_EQ(f.clipboard->content.text, QStringLiteral("last"));
    EXPECT_EQ(f.store.history().first(), QStringLiteral("last"));
}

// What an entry keeps of a copy: a text up to kMaxWholeChars whole, a longer one only the start
// the tile shows, which then ends in "…" even where its first line ended, with the size of the
// whole copy in UTF-8.
TEST(ClipboardStoreTest, ALongCopyIsCutWithTheSizeOfTheWholeCopy)
{
    const qsizetype whole = ClipboardStore::kMaxWholeChars;
    const QString ellipsis(QChar(0x2026));
    const QString x200(ClipboardStore::kShownChars, 'x');
    const struct {
        const char* name;
        QString text;
        bool cut;
        QString shown;
        qint64 bytes;
    } cases[] = {
        {"as long as an entry keeps", QString(whole, 'a'), false, QString(ClipboardStore::kShownChars, 'a') + ellipsis, whole},
        {"one character more", QString(whole + 1, 'a'), true, QString(ClipboardStore::kShownChars, 'a') + ellipsis, whole + 1},
        {"30 MB with a short first line", QStringLiteral("header\n") + QString(30'000'000 - 7, 'y'), true,
         QStringLiteral("header") + ellipsis, 30'000'000},
        {"two bytes a character", QString(QChar(0x00e9)).repeated(whole + 1), true,
         QString(QChar(0x00e9)).repeated(ClipboardStore::kShownChars) + ellipsis, 2 * (whole + 1)},
        {"three bytes a character, and a lone surrogate", QString(QChar(0x20ac)).repeated(whole) + QChar(0xd800), true,
         QString(QChar(0x20ac)).repeated(ClipboardStore::kShownChars) + ellipsis, 3 * (whole + 1)},
        {"four bytes a pair", QString::fromUtf8("\U0001F600").repeated(whole / 2 + 1), true,
         QString::fromUtf8("\U0001F600").repeated(ClipboardStore::kShownChars / 2) + ellipsis, 4 * (whole / 2 + 1)},
        {"nothing but line breaks", QString(whole + 1, '\n'), true, ellipsis, whole + 1},
        {"a long first line", x200 + QString(whole, 'z'), true, x200 + ellipsis, 200 + whole},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.copy(c.text);
        ASSERT_EQ(f.store.entries().size(), 1);
        const ClipboardStore::Entry& entry = f.store.entries().first();
        EXPECT_EQ(entry.cut, c.cut);
        EXPECT_TRUE(entry.shown == c.shown) << entry.shown.left(20).toStdString();
        EXPECT_EQ(entry.bytes, c.bytes);
        EXPECT_TRUE(entry.text == (c.cut ? QString() : c.text));
        EXPECT_LE(entry.key.size(), 32) << "the key holds a second copy of the text";
        EXPECT_EQ(f.store.copy(entry), !c.cut);
        EXPECT_TRUE(f.clipboard->content.text == (c.cut ? c.text : entry.text));
    }
}

// Twelve different copies of 30 MB each: the history holds twelve cut entries of a few hundred
// characters. Long copies kept whole fill the history up to kMaxHeldChars; the oldest go beyond it
// and the newest always stays.
TEST(ClipboardStoreTest, TheHistoryHoldsABoundedNumberOfCharacters)
{
    Fixture f;
    for (int i = 0; i < ClipboardStore::kMaxItems; ++i) {
        // Different texts with the same start, every other one decomposed.
        QString big = QStringLiteral("log line\n") + QString(30'000'000, QChar(i % 2 ? 'e' : 0x00e9));
        if (i % 2)
            big += QString::fromUtf8("e\u0301").repeated(i);
        big += QString::number(i);
        f.copy(big);
    }
    ASSERT_EQ(f.store.entries().size(), ClipboardStore::kMaxItems) << "two different copies counted as one";
    EXPECT_LE(f.store.heldChars(), ClipboardStore::kMaxItems * (ClipboardStore::kShownChars + 1));
    for (const ClipboardStore::Entry& entry : f.store.entries()) {
        EXPECT_TRUE(entry.cut);
        EXPECT_GE(entry.bytes, 30'000'000);
        EXPECT_LE(entry.key.size(), 32);
    }

    f.copy(QStringLiteral("small"));
    const auto fill = [](char c) { return QString(ClipboardStore::kMaxWholeChars, QLatin1Char(c)); };
    for (char c : {'a', 'b', 'c', 'd'})
        f.copy(fill(c));
    EXPECT_LE(f.store.heldChars(), ClipboardStore::kMaxHeldChars);
    EXPECT_EQ(f.store.history(), QStringList({fill('d'), fill('c'), fill('b')})) << "the oldest go first";
    f.copy(QString(ClipboardStore::kMaxWholeChars + 1, 'e')); // cut: it holds little and pushes nothing out
    EXPECT_EQ(f.store.entries().size(), 4);
}
