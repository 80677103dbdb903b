/*
 * Drives the calculator view as a user would, through synthetic mouse and key events, and reads
 * the outcome from its engine, key frames and display font. The helpers build an instance, size
 * the view like a tile's content and turn a key label into a press and release at that key's
 * centre. Events go through sendEvent, which returns after delivery, so the engine can be read
 * straight afterwards without an event loop. The views are resized and shown before their geometry
 * is used.
 */
#include "Widgets/Tools/CalculatorWidget.h"

#include "Theme/Theme.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Grid/GridMetrics.h"
#include "support/TestEnvironment.h"

#include <QTemporaryDir>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

WidgetInstance calculatorInstance()
{
    WidgetInstance i;
    i.id = QUuid::createUuid();
    i.kind = QStringLiteral("calculator");
    i.size = WidgetSize::large;
    return i;
}

// The content is 16 narrower and 16 lower than the tile itself, in whole pixels.
QSize contentSize(WidgetSize size)
{
    return (GridMetrics::tileSize(size) - QSizeF(16, 16)).toSize();
}

// Sends a full left click. The release names the left button as its cause but reports no buttons
// still held, which is how Qt describes the end of a single-button click.
void click(QWidget* target, QPointF local)
{
    QMouseEvent press(QEvent::MouseButtonPress, local, target->mapToGlobal(local), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, target->mapToGlobal(local), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Looks the key up by label and clicks its centre, so tests don't depend on coordinates. The early
// return means the failure below is reached only when no key has the label. ADD_FAILURE is not
// fatal, so the calling test goes on.
void clickKey(CalculatorView& view, const QString& label)
{
    for (const auto& key : view.keyFrames())
        if (key.label == label) {
            click(&view, key.rect.center());
            return;
        }
    ADD_FAILURE() << "no key " << label.toStdString();
}

TEST(CalculatorWidget, Descriptor)
{
    const WidgetDefinition d = CalculatorWidget::definition();
    EXPECT_EQ(d.metadata.kind, QStringLiteral("calculator"));
    EXPECT_EQ(d.metadata.displayName, QStringLiteral("Calculator"));
    EXPECT_EQ(d.metadata.symbol, QStringLiteral("calculator"));
    EXPECT_EQ(d.metadata.allowedSizes,
              (std::vector<WidgetSize>{WidgetSize::large, WidgetSize::wideTall, WidgetSize::huge}));
    EXPECT_EQ(d.metadata.defaultSize, WidgetSize::large);
    EXPECT_TRUE(d.metadata.refresh.isNever());
    EXPECT_FALSE(d.metadata.hasSettings);
    EXPECT_FALSE(d.hasSettingsView());
}

// Every size shows the display and all five rows, stretched to the tile, none hidden.
TEST(CalculatorWidget, LayoutAtEverySize)
{
    for (const WidgetSize size : CalculatorWidget::metadata().allowedSizes) {
        CalculatorView view(TileContext{}, size, calculatorInstance());
        view.resize(contentSize(size));
        view.show();
        // The layout has a 4 pixel inset on each side, a 26 pixel display at the top, a gap of 4,
        // then the keys down to the inner bottom edge.
        const QRectF inner = QRectF(view.rect()).adjusted(4, 4, -4, -4);
        EXPECT_EQ(view.displayRect(), QRectF(inner.left(), inner.top(), inner.width(), 26));
        const auto& keys = view.keyFrames();
        ASSERT_EQ(keys.size(), 19u);
        double bottom = 0;
        for (const auto& key : keys) {
            EXPECT_TRUE(inner.contains(key.rect)) << key.label.toStdString();
            EXPECT_GT(key.rect.width(), 10);
            EXPECT_GT(key.rect.height(), 10);
            // The largest bottom edge is kept so the check after the loop can show that the last
            // row reaches the inset, rather than merely staying inside it.
            bottom = std::max(bottom, key.rect.bottom());
        }
        EXPECT_NEAR(bottom, inner.bottom(), 0.01);
        EXPECT_NEAR(keys[0].rect.top(), view.displayRect().bottom() + 4, 0.01);
        // 0 spans the point, the equals key and their gap; its right half holds those two.
        const QRectF zero = keys[16].rect, point = keys[17].rect, equals = keys[18].rect;
        EXPECT_EQ(keys[16].label, QStringLiteral("0"));
        EXPECT_NEAR(zero.width(), point.width() + 4 + equals.width(), 0.01);
        EXPECT_NEAR(point.left(), zero.right() + 4, 0.01);
        EXPECT_NEAR(equals.right(), inner.right(), 0.01);
        // Rows share the height equally.
        EXPECT_NEAR(keys[0].rect.height(), zero.height(), 0.01);
    }
}

TEST(CalculatorWidget, ClicksAndTypedKeysReachTheEngine)
{
    CalculatorView view(TileContext{}, WidgetSize::large, calculatorInstance());
    view.resize(contentSize(WidgetSize::large));
    view.show();
    for (const char* key : {"1", "2", "+", "3", "0", "="})
        clickKey(view, QString::fromUtf8(key));
    EXPECT_EQ(view.engine().display, "42");

    // A press that leaves its key before the release does nothing.
    const auto& keys = view.keyFrames();
    // Frames follow the rows, so the four keys of the top row take indices 0 to 3, and 4 and 5 are
    // the neighbouring 7 and 8.
    const QPointF seven = keys[4].rect.center(), eight = keys[5].rect.center();
    // The two events are sent by hand because click() presses and releases at the same point.
    QMouseEvent press(QEvent::MouseButtonPress, seven, view.mapToGlobal(seven), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, eight, view.mapToGlobal(eight), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&view, &release);
    EXPECT_EQ(view.engine().display, "42");

    // The leading c clears the 42 still on the display, then 9 * 4 and Return give 36. The key
    // events go to the view itself, so the test doesn't depend on which widget has focus.
    const struct {
        int key;
        const char* text;
    } typed[] = {{Qt::Key_C, "c"}, {Qt::Key_9, "9"}, {Qt::Key_Asterisk, "*"}, {Qt::Key_4, "4"}, {Qt::Key_Return, "\r"}};
    for (const auto& t : typed) {
        QKeyEvent event(QEvent::KeyPress, t.key, Qt::NoModifier, QString::fromUtf8(t.text));
        QApplication::sendEvent(&view, &event);
    }
    EXPECT_EQ(view.engine().display, "36");
}

// A long result shrinks to stay on the line, never below half size; a theme change keeps it.
TEST(CalculatorWidget, LongResultShrinksAndThemeChangeKeepsIt)
{
    // The order of these locals matters: the view is given a pointer to the store through env, and
    // being declared later it is destroyed first.
    ScopedDefaults themeDefaults;
    QTemporaryDir themeFolder;
    ThemeStore themes{themeDefaults.defaults(), themeFolder.filePath(QStringLiteral("theme.json"))};
    TileContext env;
    env.themeStore = &themes;
    CalculatorView view(env, WidgetSize::large, calculatorInstance());
    view.resize(contentSize(WidgetSize::large));
    view.show();
    // The size for the initial short display is the reference for the shrink check.
    const int full = view.displayFont().pixelSize();
    // 2097152 is 2^21, so from left to right the value goes from -2^21 to -2^42 and then -2^63,
    // which is -9223372036854775808: 20 characters with the sign.
    for (const char* key : {"0", "\u2212", "2097152", "\u00D7", "2097152", "\u00D7", "2097152", "="}) {
        const QString k = QString::fromUtf8(key);
        // pressKey takes one key label at a time, so a longer number is fed in digit by digit. The
        // single "0" and the operators take the other branch.
        if (k.size() > 1 && k[0].isDigit())
            for (const QChar c : k)
                view.pressKey(QString(c));
        else
            view.pressKey(k);
    }
    ASSERT_EQ(view.engine().display, "-9223372036854775808");
    const int shrunk = view.displayFont().pixelSize();
    EXPECT_LT(shrunk, full);
    // Doubling the shrunken size tests for half without the rounding of an integer division.
    EXPECT_GE(shrunk * 2, full);

    const auto& presets = Theme::builtIns();
    themes.setCurrent(presets.back());
    EXPECT_EQ(view.engine().display, "-9223372036854775808");
}

} // namespace
