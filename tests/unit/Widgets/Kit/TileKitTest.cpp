#include "Platform/Process/MemoryRelease.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/KeptResults.h"
#include "Widgets/Kit/TileBar.h"
#include "Widgets/Kit/TileScroll.h"
#include "Widgets/Kit/TileSettingsView.h"
#include "Widgets/Kit/TileText.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QUuid>
#include <QWheelEvent>

#include <cmath>
#include <functional>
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

// A kept line is laid out again after a change of its text, font, width or minimum scale and at
// no other time: what it draws and measures follows every change (as a new line's would), and
// drawing or measuring it again lays nothing out.
TEST(TileText, AKeptLineIsLaidOutAgainOnlyWhenItChanges)
{
    // Texts of this run's own, so that no line another test drew is found kept.
    const QString tag = QUuid::createUuid().toString(QUuid::Id128).left(8);
    double scale = 0.8;
    TextLine line(TileText::font(12), scale);
    line.setText("Sunrise " + tag);
    auto drawn = [&](double width) {
        QImage image(160, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        line.draw(p, QRectF(0, 0, width, 24), Qt::white);
        line.drawClipped(p, QRectF(0, 0, width, 24), Qt::white);
        line.naturalWidth();
        line.shownText(width);
        return image;
    };
    QImage last = drawn(150);
    struct Step {
        const char* name;
        std::function<void()> change;
        double width;
        bool changes;
    };
    const Step steps[] = {
        {"nothing", [] {}, 150, false},
        {"the same text and font", [&] { line.setText("Sunrise " + tag); line.setFont(TileText::font(12)); }, 150, false},
        {"narrower", [] {}, 40, true},
        {"the same width again", [] {}, 40, false},
        {"another text", [&] { line.setText("Sunset " + tag); }, 40, true},
        {"another font", [&] { line.setFont(TileText::font(14, QFont::Bold)); }, 40, true},
        {"another minimum scale", [&] { line.setMinimumScale(scale = 0.6); }, 40, true},
    };
    for (const Step& s : steps) {
        s.change();
        const quint64 before = TileText::layoutCount();
        const QImage image = drawn(s.width);
        EXPECT_EQ(image != last, s.changes) << s.name;
        if (!s.changes) {
            EXPECT_EQ(TileText::layoutCount(), before) << s.name;
        }
        last = image;
        TextLine fresh(line.font(), scale);
        fresh.setText(line.text());
        EXPECT_EQ(line.naturalWidth(), fresh.naturalWidth()) << s.name;
        EXPECT_EQ(line.height(), fresh.height()) << s.name;
        EXPECT_EQ(line.ascent(), fresh.ascent()) << s.name;
        EXPECT_EQ(line.fittedFont(s.width), fresh.fittedFont(s.width)) << s.name;
        EXPECT_EQ(line.shownText(s.width), fresh.shownText(s.width)) << s.name;
    }

    // A wrapped text asked for again is the one kept.
    const QString date = "Jan 1, 2027, 12:00 AM " + tag;
    const TileText::Wrapped once = TileText::wrap(date, TileText::font(9), 60, 2, 0.8);
    const quint64 before = TileText::layoutCount();
    const TileText::Wrapped again = TileText::wrap(date, TileText::font(9), 60, 2, 0.8);
    EXPECT_EQ(again.lines, once.lines);
    EXPECT_EQ(again.font, once.font);
    EXPECT_EQ(TileText::layoutCount(), before);
    EXPECT_NE(TileText::wrap(date, TileText::font(9), 200, 2, 0.8).lines, once.lines);

    // Forgotten with the other kept stores (the panel settled on another view), it is laid out
    // anew, alike.
    MemoryRelease::forgetKept();
    const quint64 forgotten = TileText::layoutCount();
    const TileText::Wrapped anew = TileText::wrap(date, TileText::font(9), 60, 2, 0.8);
    EXPECT_EQ(TileText::layoutCount(), forgotten + 1);
    EXPECT_EQ(anew.lines, once.lines);
    EXPECT_EQ(anew.font, once.font);
}

// A release in steps keeps what is asked for between its steps: the entries a store had are set
// aside and served, and only those nobody asked for go at the end; a store that cannot set its
// entries aside is emptied at its step.
TEST(KeptResults, AReleaseInStepsKeepsWhatIsAskedForMeanwhile)
{
    KeptResults<int, int> results(16);
    int made = 0;
    const auto get = [&](int key) { return results.get(key, [&] { ++made; return key * 10; }); };
    int plain = 0;
    MemoryRelease::KeptStore plainStore([&] { ++plain; });
    ASSERT_EQ(get(1), 10);
    ASSERT_EQ(get(2), 20);
    ASSERT_EQ(made, 2);

    MemoryRelease::ageKept();
    EXPECT_EQ(get(1), 10);
    EXPECT_EQ(made, 2) << "an entry set aside was made anew";
    int store = 0;
    while (MemoryRelease::forgetAged(store))
        ++store;
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(get(1), 10);
    EXPECT_EQ(made, 2) << "the release let go of an entry asked for during it";
    EXPECT_EQ(get(2), 20);
    EXPECT_EQ(made, 3) << "the release kept an entry nobody asked for";
}

// A clipped line shows its whole text at the full size up to the rectangle's edge, where it is
// cut instead of shortened, and nothing beyond.
TEST(TileText, AClippedLineIsCutAtTheEdge)
{
    TextLine line(TileText::font(12));
    line.setText("Thunderstorm, hail");
    const int edge = int(line.naturalWidth() / 2);
    auto drawn = [&](double width) {
        QImage image(200, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        line.drawClipped(p, QRectF(0, 0, width, 24), Qt::white);
        return image;
    };
    const QImage whole = drawn(200);
    const QImage cut = drawn(edge);
    EXPECT_EQ(cut.copy(0, 0, edge, 24), whole.copy(0, 0, edge, 24));
    QImage beyond(200 - edge, 24, QImage::Format_ARGB32_Premultiplied);
    beyond.fill(Qt::transparent);
    EXPECT_EQ(cut.copy(edge, 0, 200 - edge, 24), beyond);
    EXPECT_NE(whole.copy(edge, 0, 200 - edge, 24), beyond);
}

// A list takes a wheel turn only when it has something to scroll; otherwise the turn is left to
// the page around the tile. A notch moves the list by kNotch, a touchpad by its pixels, never past
// either end.
TEST(TileScroll, TakesTheWheelOnlyWhenThereIsSomethingToScroll)
{
    const struct {
        const char* what;
        double content, viewport;
        QPoint pixels, angle;
        int turns;
        bool taken;
        double offset; // after the turns
    } cases[] = {
        {"content shorter than the list", 50, 100, {}, {0, -120}, 1, false, 0},
        {"content as tall as the list", 100, 100, {}, {0, -120}, 1, false, 0},
        {"no content", 0, 100, {0, -30}, {0, -120}, 1, false, 0},
        {"a notch down", 300, 100, {}, {0, -120}, 1, true, TileScroll::kNotch},
        {"a touchpad's pixels", 300, 100, {0, -35}, {0, -120}, 1, true, 35},
        {"down past the end", 300, 100, {}, {0, -1200}, 2, true, 200},
    };
    for (const auto& c : cases) {
        TileScroll scroll;
        bool taken = false;
        for (int i = 0; i < c.turns; ++i) {
            QWheelEvent turn(QPointF(5, 5), QPointF(5, 5), c.pixels, c.angle, Qt::NoButton, Qt::NoModifier,
                             Qt::NoScrollPhase, false);
            taken = scroll.wheel(&turn, c.content, c.viewport);
        }
        EXPECT_EQ(taken, c.taken) << c.what;
        EXPECT_EQ(scroll.offset(), c.offset) << c.what;
    }
    // Up from a notch down ends at the top.
    TileScroll scroll;
    QWheelEvent down(QPointF(5, 5), QPointF(5, 5), {}, {0, -120}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QWheelEvent up(QPointF(5, 5), QPointF(5, 5), {}, {0, 480}, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    scroll.wheel(&down, 300, 100);
    scroll.wheel(&up, 300, 100);
    EXPECT_EQ(scroll.offset(), 0);
}
