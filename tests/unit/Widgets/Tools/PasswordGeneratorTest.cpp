/*
 * Tests the password generator from its character pools and unbiased index draw up to the view
 * that copies and regenerates passwords. Scripted words make the draws exact where the arithmetic
 * matters, while the pool test uses the real random source and checks only properties that hold
 * for any draw. The view tests take their randomness and clipboard from the tile context.
 */
#include "Widgets/Tools/PasswordGeneratorWidget.h"
#include "Services/Desktop/ClipboardStore.h"
#include "support/Fakes.h"
#include "support/MediaFakes.h"
#include "support/ToolFakes.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>

namespace {

// Hands out the given words in order and counts the draws.
struct WordList {
    std::vector<std::uint64_t> words;
    size_t used = 0;
    // The returned function refers to this list, so the list must outlive it. Using at() makes a
    // draw beyond the scripted words throw instead of reading past the end.
    PasswordGenerator::Words source()
    {
        return [this] { return words.at(used++); };
    }
};

} // namespace

TEST(PasswordGenerator, PoolsLeaveOutLookAlikesAndEveryDrawComesFromThePool)
{
    // Letters in both cases and digits make 62 characters; leaving out I, O, l, 0 and 1 gives 57.
    // Symbols add 11 more.
    EXPECT_EQ(PasswordGenerator::pool(false).size(), 57);
    EXPECT_EQ(PasswordGenerator::pool(true).size(), 68);
    for (bool symbols : {false, true}) {
        const QString pool = PasswordGenerator::pool(symbols);
        for (QChar c : QStringLiteral("IOl01"))
            EXPECT_FALSE(pool.contains(c));
        const QString password = PasswordGenerator::make(32, symbols, SecureRandom::word);
        ASSERT_EQ(password.size(), 32);
        for (QChar c : password)
            EXPECT_TRUE(pool.contains(c)) << QString(c).toStdString();
    }
    EXPECT_EQ(PasswordGenerator::make(0, true, SecureRandom::word), QString());
}

TEST(PasswordGenerator, RejectsTheBiasedLowWords)
{
    const auto max = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        const char* name;
        std::uint64_t bound;
        std::vector<std::uint64_t> words;
        std::uint64_t index;
        size_t draws;
    };
    // The index is the high half of word × bound, and a low half under the threshold causes a
    // redraw. For bound 68, the word 2^64 - 1 gives 67 with a low half of 2^64 - 68, and 2^63 + 1
    // gives 34 with a low half of 68, so both are kept.
    const Case cases[] = {
        // 68 * 0 leaves a low half of 0, below (2^64 - 68) mod 68 = 52: drawn again.
        {"rejected then top index", 68, {0, max}, 67, 2},
        {"low half 68 is kept", 68, {1}, 0, 1},
        {"middle word", 68, {(std::uint64_t(1) << 63) + 1}, 34, 1},
        {"rejected twice", 57, {0, 0, max}, 56, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WordList list{c.words};
        EXPECT_EQ(PasswordGenerator::uniform(c.bound, list.source()), c.index);
        EXPECT_EQ(list.used, c.draws);
    }
    // The 0 is rejected, the largest word picks index 67, the pool's last character "?", and 1
    // picks index 0, "A".
    WordList list{{0, max, 1}};
    EXPECT_EQ(PasswordGenerator::make(2, true, list.source()), QStringLiteral("?A"));
}

TEST(PasswordGenerator, Strength)
{
    // The rating changes between 16 and 18.
    for (int length : {10, 12, 14, 16})
        EXPECT_EQ(PasswordGenerator::strength(length), "Good");
    for (int length : {18, 24, 32})
        EXPECT_EQ(PasswordGenerator::strength(length), "Strong");
}

// The copied password goes through the clipboard facility as a secret, and the clipboard history
// that watches the same clipboard leaves it out.
TEST(PasswordGeneratorView, CopiesThePasswordAsASecretTheHistoryLeavesOut)
{
    ManualScheduler scheduler;
    FixedRandom random;
    // The history store shares ownership of the clipboard, while the tile context only borrows a
    // raw pointer to it.
    auto clipboard = std::make_shared<FakeClipboard>();
    ClipboardStore history(clipboard);
    TileContext env;
    env.scheduler = &scheduler;
    env.random = &random;
    env.clipboard = clipboard.get();
    PasswordGeneratorView view(env, WidgetSize::large, WidgetInstance{});
    view.copy();
    EXPECT_EQ(clipboard->content.text, view.password());
    EXPECT_TRUE(clipboard->content.secret);
    // Capturing by hand makes the store look at the clipboard now, so the empty history means the
    // secret was skipped and not merely unseen.
    history.capture();
    EXPECT_TRUE(history.history().isEmpty());
}

TEST(PasswordGeneratorView, StepperStaysInRangeAndChangesRegenerate)
{
    ManualScheduler scheduler;
    FixedRandom random;
    TileContext env;
    env.scheduler = &scheduler;
    env.random = &random;
    PasswordGeneratorView view(env, WidgetSize::large, WidgetInstance{});
    EXPECT_EQ(view.password().size(), 18);
    view.copy();
    EXPECT_TRUE(view.copied());
    view.stepLength(-1);
    // One step changes the length by two, from 18 to 16, and the new password clears the copied
    // state.
    EXPECT_EQ(view.password().size(), 16);
    EXPECT_FALSE(view.copied());
    // Three steps down from 16 already reach 10, and eleven up from there reach 32. The extra
    // steps show that both ends hold.
    for (int i = 0; i < 10; ++i)
        view.stepLength(-1);
    EXPECT_EQ(view.length(), 10);
    for (int i = 0; i < 20; ++i)
        view.stepLength(1);
    EXPECT_EQ(view.length(), 32);
    view.setSymbols(false);
    for (QChar c : view.password())
        EXPECT_TRUE(PasswordGenerator::pool(false).contains(c));
}
