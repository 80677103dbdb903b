/*
 * Tests dice rolling in two layers: the roller's timing, faces and history, and the view's layout
 * and tap areas. Time comes from a manual scheduler and faces from a counter or a fixed random
 * source, so a roll moves on only when a test advances the clock and its results can be predicted.
 * A roll has two steps: the new faces appear at the first, and the entry joins the history at the
 * second. View tests render into an image before reading painted rectangles and taps, so those
 * belong to the state just set.
 */
#include "Widgets/Tools/DiceRollerWidget.h"
#include "support/Fakes.h"
#include "support/ToolFakes.h"

#include <optional>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Faces 1, 2, 3, … 6, 1, … in draw order.
struct CountingFaces {
    int next = 0;
    int operator()() { return next++ % 6 + 1; }
};

struct DiceFixture : ::testing::Test {
    // The lambda reaches the fixture's own counter through this, so successive draws continue one
    // sequence. The roller uses both members above it, which are therefore constructed before it
    // and destroyed after it.
    ManualScheduler clock;
    CountingFaces counter;
    DiceRoller roller{clock, [this] { return counter(); }};
};

} // namespace

TEST_F(DiceFixture, RollStepsShowFacesAtTheFirstStepAndEndAtTheSecond)
{
    // The starting 6 does not come from the counter: the first draws are the 1 and 2 of the count
    // change, which leaves 3 and 4 for the roll.
    EXPECT_EQ(roller.dice(), QList<int>{6});
    roller.setDiceCount(2); // draws 1, 2
    roller.rollDice();
    EXPECT_TRUE(roller.isRolling());
    EXPECT_EQ(roller.rollRotation(), QList<double>({720, 720}));
    roller.rollDice(); // ignored while rolling
    // The advances stop just short of each step and then cross it: 0.44 is too early for the faces
    // and 0.45 shows them, while 0.59 is still rolling and 0.60 ends the roll.
    clock.advance(0.44);
    EXPECT_EQ(roller.dice(), QList<int>({1, 2}));
    clock.advance(0.01);
    EXPECT_EQ(roller.dice(), QList<int>({3, 4}));
    EXPECT_EQ(roller.bounceOffset(), QList<double>({-8, -8}));
    EXPECT_TRUE(roller.history().isEmpty());
    clock.advance(0.14);
    EXPECT_TRUE(roller.isRolling());
    clock.advance(0.01);
    EXPECT_FALSE(roller.isRolling());
    EXPECT_EQ(roller.rollRotation(), QList<double>({0, 0}));
    EXPECT_EQ(roller.bounceOffset(), QList<double>({0, 0}));
    ASSERT_EQ(roller.history().size(), 1);
    // The entry holds the total and the values: 3 + 4 = 7.
    EXPECT_EQ(roller.history()[0], (DiceRoller::Roll{7, {3, 4}}));
    EXPECT_EQ(roller.total(), 7);
    // Nothing is left scheduled, so the ignored second call to rollDice added no steps of its own.
    EXPECT_EQ(clock.pending(), 0);
}

TEST_F(DiceFixture, CountChangesDuringARollAndHistoryKeepsTheLastTen)
{
    roller.setDiceCount(4);
    roller.rollDice();
    roller.setDiceCount(1); // before the faces are drawn: one face drawn, one value kept
    clock.advance(0.6);
    ASSERT_EQ(roller.history().size(), 1);
    EXPECT_EQ(roller.history()[0].values.size(), 1);

    roller.setDiceCount(3);
    roller.rollDice();
    // At 0.5 the faces of the first step are showing but the roll has not ended, so drawn holds
    // what the history must record. The next 0.2 takes it past the end at 0.6.
    clock.advance(0.5);
    const QList<int> drawn = roller.dice();
    roller.setDiceCount(2); // after the faces: the entry keeps the three drawn
    clock.advance(0.2);
    EXPECT_EQ(roller.history().back().values, drawn);
    EXPECT_EQ(roller.dice().size(), 2);
    EXPECT_EQ(roller.rollRotation().size(), 2);

    // Nine more rolls after the two above make eleven, one over the limit. The oldest is dropped,
    // which leaves the three-dice roll at the front.
    for (int i = 0; i < 9; ++i) {
        roller.rollDice();
        clock.advance(0.6);
    }
    EXPECT_EQ(roller.history().size(), DiceRoller::kHistoryLimit);
    EXPECT_EQ(roller.history().front().values, drawn); // the first roll is gone

    // Changing the count draws faces but is not a roll, so it adds no entry. The repeated 4 covers
    // setting the count it already has.
    const int before = int(roller.history().size());
    for (int n : {1, 2, 3, 4, 4})
        roller.setDiceCount(n);
    EXPECT_EQ(roller.history().size(), before);
}

TEST(DiceRoller, PipsAndSystemFaces)
{
    // Pips sit on a grid from -1 to 1 around the die's centre. The list comparison also fixes
    // their order: row by row, left to right.
    const QList<QPointF> five{{-1, -1}, {1, -1}, {0, 0}, {-1, 1}, {1, 1}};
    EXPECT_EQ(DiceRoller::pipPositions(5), five);
    // Faces outside 1 to 6 fall back to the single centre pip that 1 has.
    for (int face : {0, 1, 7})
        EXPECT_EQ(DiceRoller::pipPositions(face), QList<QPointF>{QPointF(0, 0)});
    for (int face = 1; face <= 6; ++face)
        EXPECT_EQ(DiceRoller::pipPositions(face).size(), face);
    // Every word of the source gives a face from 1 to 6, the extremes included.
    FixedRandom words({0, 1, 2, 3, 4, 5, 6, ~std::uint64_t(0), std::uint64_t(1) << 63});
    QList<int> faces;
    for (int i = 0; i < 9; ++i)
        faces.append(DiceRoller::face(words));
    EXPECT_EQ(faces, (QList<int>{1, 2, 3, 4, 5, 6, 1, 4, 3}));
    EXPECT_EQ(DiceRollerView::largeDieSize(2), 42);
    EXPECT_EQ(DiceRollerView::largeDieSize(3), 32);
}

TEST(DiceRollerView, LargeTileOffersCountButtonsAndRollWhileSmallRollsAnywhere)
{
    ManualScheduler scheduler;
    FixedRandom random;
    TileContext env;
    env.scheduler = &scheduler;
    env.random = &random;
    WidgetInstance instance;
    instance.kind = "dice";
    for (WidgetSize size : {WidgetSize::small, WidgetSize::wide, WidgetSize::large}) {
        DiceRollerView view(env, size, instance);
        view.resize(size == WidgetSize::small ? 70 : size == WidgetSize::wide ? 156 : 156, size == WidgetSize::large ? 156 : 70);
        QImage image(view.size(), QImage::Format_ARGB32);
        view.render(&image);
        // The large tile's five taps are four count buttons and the roll.
        const int expected = size == WidgetSize::small ? 1 : size == WidgetSize::wide ? 2 : 5;
        EXPECT_EQ(view.taps().count(), expected) << toString(size).toStdString();
    }
}

// Every count of dice fits every size: the dice, the texts and the controls stay inside the tile
// and cover none of each other, with and without a history line.
TEST(DiceRollerView, EveryCountFitsEverySize)
{
    ManualScheduler scheduler;
    FixedRandom random;
    TileContext env;
    env.scheduler = &scheduler;
    env.random = &random;
    WidgetInstance instance;
    instance.kind = "dice";
    const std::pair<WidgetSize, QSize> sizes[] = {{WidgetSize::wide, QSize(140, 54)},
                                                  {WidgetSize::large, QSize(140, 140)}};
    for (const auto& [size, box] : sizes) {
        for (int count = 1; count <= 4; ++count) {
            for (bool history : {false, true}) {
                DiceRollerView view(env, size, instance);
                view.resize(box);
                view.roller().setDiceCount(count);
                if (history) {
                    // The roll lands after its steps on the tile's scheduler.
                    view.roller().rollDice();
                    // Ten seconds is far more than the 0.6 a roll takes, so it has surely landed
                    // in the history before the view is painted.
                    scheduler.advance(10);
                    ASSERT_FALSE(view.roller().history().isEmpty());
                }
                QImage image(view.size(), QImage::Format_ARGB32);
                view.render(&image);
                const std::string where = toString(size).toStdString() + " " + std::to_string(count) +
                                          (history ? " with history" : "");
                const QRectF tile(QPointF(0, 0), QSizeF(box));
                // Parts are listed as dice, then texts, then taps, which is how to read the index
                // in a failure message: with three dice, part 3 is the first text, or the first
                // tap if no text was painted.
                QList<QRectF> parts = view.paintedDice();
                EXPECT_EQ(parts.size(), count) << where;
                parts += view.paintedTexts();
                for (int i = 0; i < view.taps().count(); ++i)
                    parts.append(view.taps().rect(i));
                for (int i = 0; i < parts.size(); ++i) {
                    EXPECT_TRUE(tile.contains(parts[i])) << where << ": part " << i;
                    // Starting at i + 1 visits each pair once and never compares a part with
                    // itself. Rectangles that only share an edge don't count as intersecting.
                    for (int j = i + 1; j < parts.size(); ++j)
                        EXPECT_FALSE(parts[i].intersects(parts[j])) << where << ": parts " << i << ", " << j;
                }
            }
        }
    }
}

// The large tile's count buttons keep their place whatever the count and the history, and the
// last one keeps a margin from the tile's edge.
TEST(DiceRollerView, CountButtonsStayPutAndInsideTheTile)
{
    ManualScheduler scheduler;
    FixedRandom random;
    TileContext env;
    env.scheduler = &scheduler;
    env.random = &random;
    WidgetInstance instance;
    instance.kind = "dice";
    DiceRollerView view(env, WidgetSize::large, instance);
    view.resize(140, 140);
    // Filled by the first pass, with one die and no history. The later combinations are compared
    // with that one layout, not just with the one before.
    std::optional<QList<QRectF>> first;
    for (bool history : {false, true}) {
        if (history) {
            view.roller().rollDice();
            scheduler.advance(10);
        }
        // The final 1 covers going back from four dice to one.
        for (int count : {1, 2, 3, 4, 1}) {
            view.roller().setDiceCount(count);
            QImage image(view.size(), QImage::Format_ARGB32);
            view.render(&image);
            QList<QRectF> buttons;
            for (int i = 0; i < 4; ++i)
                buttons.append(view.taps().rect(i)); // the count buttons come first
            const std::string where = std::to_string(count) + (history ? " with history" : "");
            if (!first)
                first = buttons;
            EXPECT_EQ(buttons, *first) << where;
            EXPECT_GE(buttons.front().left(), 0) << where;
            EXPECT_LE(buttons.back().right(), view.width() - 2) << where;
        }
    }
}
