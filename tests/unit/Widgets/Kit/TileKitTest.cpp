#include "Theme/Theme.h"
#include "Widgets/Kit/TileBar.h"
#include "Widgets/Kit/TileSettingsView.h"
#include "Widgets/Kit/TileText.h"

#include <QFontMetricsF>

#include <cmath>
#include <gtest/gtest.h>

// A bar at zero draws nothing (no dot of its round cap); a small share shows at least the cap.
TEST(TileBar, FillLength)
{
    struct Case { double fraction, length, filled; };
    const Case cases[] = {
        {0, 100, 0}, {-0.3, 100, 0}, {std::nan(""), 100, 0}, {0.5, 0, 0},
        {0.01, 100, 4}, {0.5, 100, 50}, {1, 100, 100}, {1.7, 100, 100}, {0.5, 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(TileBar::fillLength(c.fraction, c.length), c.filled) << c.fraction << " of " << c.length;
}

// The settings side of every preset is opaque and its title and label texts read against it.
TEST(TileSettingsSide, EveryPresetIsOpaqueAndReadable)
{
    ASSERT_FALSE(Theme::builtIns().empty());
    for (const Theme& theme : Theme::builtIns()) {
        const TileSettingsView::SideColors c = TileSettingsView::sideColors(theme);
        const std::string name = theme.name.toStdString();
        EXPECT_EQ(c.side.alpha(), 255) << name;
        EXPECT_GE(TileSettingsView::contrast(c.title, c.side), 4.5) << name;
        EXPECT_GE(TileSettingsView::contrast(c.label, c.side), 4.5) << name;
        // Dark glass: the side is darker than its text.
        EXPECT_LT(c.side.lightnessF(), c.title.lightnessF()) << name;
    }
}

TEST(TileSettingsSide, ContrastRatio)
{
    EXPECT_NEAR(TileSettingsView::contrast(Qt::black, Qt::white), 21, 0.01);
    EXPECT_NEAR(TileSettingsView::contrast(Qt::white, Qt::black), 21, 0.01);
    EXPECT_DOUBLE_EQ(TileSettingsView::contrast(QColor(90, 90, 90), QColor(90, 90, 90)), 1);
}

// A text breaks at its spaces onto as many lines as it may take; what is left over, or a word
// wider than the line, ends in an ellipsis.
TEST(TileText, WrapBreaksAtWordsWithinTheLines)
{
    const QFont font = TileText::font(12);
    const QFontMetricsF fm(font);
    const double word = fm.horizontalAdvance(QStringLiteral("Reached")) + 1;
    const QString ellipsis(QChar(0x2026));
    struct Case { QString text; double width; int lines; QStringList shown; };
    const Case cases[] = {
        {"Reached 🎉", 1000, 2, {"Reached 🎉"}},
        {"Reached 🎉", word, 2, {"Reached", "🎉"}},
        {"13h 13m left", fm.horizontalAdvance("13h 13m") + 1, 2, {"13h 13m", "left"}},
        {"one two three", fm.horizontalAdvance("three") + 1, 2, {"one", "two " + ellipsis}},
        {"one two three", fm.horizontalAdvance("one two three") + 1, 1, {"one two three"}},
    };
    for (const Case& c : cases) {
        const TileText::Wrapped w = TileText::wrap(c.text, font, c.width, c.lines);
        EXPECT_LE(w.lines.size(), c.lines) << c.text.toStdString();
        if (c.shown.last().endsWith(ellipsis)) {
            ASSERT_EQ(w.lines.size(), c.shown.size()) << c.text.toStdString();
            EXPECT_TRUE(w.lines.last().endsWith(ellipsis)) << w.lines.join('|').toStdString();
            EXPECT_EQ(w.lines.first(), c.shown.first());
        } else {
            EXPECT_EQ(w.lines, c.shown) << w.lines.join('|').toStdString();
        }
        for (const QString& line : w.lines)
            EXPECT_LE(QFontMetricsF(w.font).horizontalAdvance(line), c.width) << line.toStdString();
        EXPECT_DOUBLE_EQ(w.height(), w.lineHeight * w.lines.size());
    }
    // The font gives up size (down to the minimum scale) before a word is cut.
    const TileText::Wrapped shrunk = TileText::wrap("Reached", font, word * 0.9, 2, 0.8);
    EXPECT_EQ(shrunk.lines, QStringList{"Reached"});
    EXPECT_LT(QFontMetricsF(shrunk.font).height(), fm.height());
}

// A row of labels shares the size its widest label needs.
TEST(TileText, CommonFontFitsTheWidestLabel)
{
    const QFont font = TileText::font(8, QFont::DemiBold);
    const QStringList labels{"Left", "Right", "Top", "Bottom", "Full", "Center"};
    const double width = QFontMetricsF(font).horizontalAdvance("Bottom") * 0.85;
    const QFont common = TileText::commonFont(labels, font, width, 0.6);
    EXPECT_LT(common.pixelSize() > 0 ? common.pixelSize() : common.pointSizeF(),
              font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF());
    for (const QString& label : labels)
        EXPECT_LE(QFontMetricsF(common).horizontalAdvance(label), width) << label.toStdString();
    // Labels that all fit keep the full size.
    EXPECT_EQ(TileText::commonFont(labels, font, 1000, 0.6), font);
}
