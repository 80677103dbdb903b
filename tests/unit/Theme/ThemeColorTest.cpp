/*
 * Checks the colour value that themes are made of: how it is read from hex text, toolkit colours
 * and JSON, how it compares and hashes, and how it becomes a QColor. Components are doubles that
 * may lie outside 0 to 1; they are kept as given and clamped when a QColor is made for drawing.
 * The last test goes the whole way round, from a stored colour to the picker's rounded one and
 * back, and requires untouched components to keep their stored value.
 */
#include "Theme/ThemeColor.h"

#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

struct HexCase {
    const char* text;
    int red, green, blue;
};

class ThemeColorHexTest : public ::testing::TestWithParam<HexCase> {};

// Opacity comes from the argument and not from the text, so the leading 80 of "#800A84FF" does not
// change the 0.4. The comparisons are exact, with each component equal to n / 255 as a double.
TEST_P(ThemeColorHexTest, ReadsTheLow24BitsOfTheScannedNumber)
{
    const HexCase c = GetParam();
    const ThemeColor color = ThemeColor::fromHex(QString::fromUtf8(c.text), 0.4);
    EXPECT_EQ(color.red, c.red / 255.0) << c.text;
    EXPECT_EQ(color.green, c.green / 255.0) << c.text;
    EXPECT_EQ(color.blue, c.blue / 255.0) << c.text;
    EXPECT_EQ(color.opacity, 0.4) << c.text;
}

// The text is read as one number whose low three bytes are red, green and blue: "#FFF" is
// 0x000FFF, which gives 0, 15 and 255. Text without a usable digit gives 0, hence black.
INSTANTIATE_TEST_SUITE_P(
    Texts, ThemeColorHexTest,
    ::testing::Values(HexCase{"#0A84FF", 10, 132, 255}, HexCase{" \t0a84ff\n", 10, 132, 255},
                      HexCase{"#0x0A84FF", 10, 132, 255}, HexCase{"0X0A84FF", 10, 132, 255},
                      HexCase{"# 0A84FF", 10, 132, 255},     // the scanner skips white space itself
                      HexCase{"##0A84FF", 0, 0, 0},          // only one "#" is dropped
                      HexCase{"#FFF", 0, 15, 255},           // not expanded like a CSS short form
                      HexCase{"#800A84FF", 10, 132, 255},    // only the last six digits count
                      HexCase{"#0A84FFzz12", 10, 132, 255},  // reading stops at the first non-digit
                      HexCase{"#GG0000", 0, 0, 0}, HexCase{"", 0, 0, 0}, HexCase{"#", 0, 0, 0},
                      HexCase{"#0x", 0, 0, 0},
                      HexCase{"#123456789ABCDEF0123", 255, 255, 255})); // too large for 64 bits: all bits set

TEST(ThemeColorTest, HexScannerEdges)
{
    EXPECT_EQ(ThemeColor::scanHex(u"  0xFf"), 0xFFu);
    EXPECT_EQ(ThemeColor::scanHex(u"0xg"), 0u);
    // Sixteen F digits fill 64 bits exactly. The next text is one more than that, 2 to the power
    // of 64, and must stay at the maximum and not wrap round to 0.
    EXPECT_EQ(ThemeColor::scanHex(u"FFFFFFFFFFFFFFFF"), std::numeric_limits<quint64>::max());
    EXPECT_EQ(ThemeColor::scanHex(u"10000000000000000"), std::numeric_limits<quint64>::max());
    EXPECT_EQ(ThemeColor::fromHex(u"#0A84FF", 1.0), (ThemeColor{0.0392156862745098, 0.5176470588235295, 1, 1}));
}

TEST(ThemeColorTest, EqualityAndHashFollowDoubleComparison)
{
    const ThemeColor zero{0, 0.5, 1, 1};
    const ThemeColor negativeZero{-0.0, 0.5, 1, 1};
    EXPECT_EQ(zero, negativeZero);
    // Equal values need equal hashes. 0.0 and -0.0 compare equal but differ in their sign bit, so
    // a hash over the raw bytes would break hash lookups.
    EXPECT_EQ(qHash(zero), qHash(negativeZero));
    const ThemeColor nan{std::nan(""), 0, 0, 1};
    EXPECT_FALSE(nan == nan);
    EXPECT_NE(zero, (ThemeColor{0, 0.5, 1, 0.99}));
}

TEST(ThemeColorTest, PickedColoursAreTakenInSrgbWithoutClamping)
{
    const ThemeColor half = ThemeColor::fromColor(QColor::fromRgbF(0.2f, 0.4f, 0.6f, 0.5f));
    // The toolkit keeps 16 bits per component.
    EXPECT_NEAR(half.red, 0.2, 1e-4);
    EXPECT_NEAR(half.green, 0.4, 1e-4);
    EXPECT_NEAR(half.blue, 0.6, 1e-4);
    EXPECT_NEAR(half.opacity, 0.5, 1e-4);
    EXPECT_NEAR(half.color().alphaF(), 0.5, 1e-4);

    // An HSV colour must be converted to RGB before its components are read; hue 0 at full
    // saturation and value is pure red.
    const ThemeColor fromHsv = ThemeColor::fromColor(QColor::fromHsvF(0, 1, 1));
    EXPECT_NEAR(fromHsv.red, 1, 1e-6);
    EXPECT_NEAR(fromHsv.green, 0, 1e-6);

    // Components outside 0 to 1 must come through unclamped. The tolerance is wider here than for
    // the colours above.
    const ThemeColor extended = ThemeColor::fromColor(QColor::fromRgbF(1.25f, -0.25f, 0.5f, 1));
    EXPECT_NEAR(extended.red, 1.25, 1e-3);
    EXPECT_NEAR(extended.green, -0.25, 1e-3);

    // An invalid QColor becomes opaque white, not the black its own components would give.
    EXPECT_EQ(ThemeColor::fromColor(QColor()), (ThemeColor{1, 1, 1, 1}));
}

TEST(ThemeColorTest, OutOfRangeComponentsAreKeptAndClampedOnlyWhenDrawn)
{
    const ThemeColor odd{1.5, -0.25, std::nan(""), 2};
    EXPECT_EQ(odd.red, 1.5);
    // Clamping at work: 1.5 draws as 255, -0.25 and NaN as 0, and the opacity 2 as 255.
    const QColor drawn = odd.color();
    EXPECT_EQ(drawn.red(), 255);
    EXPECT_EQ(drawn.green(), 0);
    EXPECT_EQ(drawn.blue(), 0);
    EXPECT_EQ(drawn.alpha(), 255);
    EXPECT_NEAR((ThemeColor{1, 1, 1, 0.8}).color(0.5).alphaF(), 0.4, 1e-4);
    // Opacity is clamped before the factor is applied: 2 becomes 1, and 1 * 0.25 is 0.25.
    // Multiplying first would give 0.5.
    EXPECT_NEAR(odd.color(0.25).alphaF(), 0.25, 1e-4);
}

TEST(ThemeColorTest, JsonNeedsFourFiniteNumbers)
{
    const auto parse = [](const char* json) { return QJsonDocument::fromJson(json).object(); };
    EXPECT_EQ(ThemeColor::fromJson(parse(R"({"opacity":1,"blue":0,"green":1,"red":0.5,"extra":"x"})")),
              (ThemeColor{0.5, 1, 0, 1}));
    // In turn: a missing key, a number given as a string, a null, and a key in the wrong case.
    for (const char* bad : {R"({"red":1,"green":1,"blue":1})", R"({"red":1,"green":1,"blue":"1","opacity":1})",
                            R"({"red":1,"green":null,"blue":1,"opacity":1})", R"({"Red":1,"green":1,"blue":1,"opacity":1})"}) {
        // Declared inside the loop, so text left by an earlier case cannot satisfy the check.
        QString error;
        EXPECT_FALSE(ThemeColor::fromJson(parse(bad), &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
    EXPECT_FALSE(ThemeColor::fromJson(QJsonValue(1.0)));
}

} // namespace

TEST(ThemeColorTest, APickedColourChangesOnlyWhatTheUserChangedAndKeeps8BitValuesExact)
{
    // Every 8-bit value arrives as n / 255 exactly.
    for (int n : {0, 18, 127, 128, 254, 255}) {
        const ThemeColor c = ThemeColor::fromColor(QColor(n, n, n, n));
        EXPECT_EQ(c.red, n / 255.0) << n;
        EXPECT_EQ(c.opacity, n / 255.0) << n;
    }
    // Changing red in the picker keeps the untouched opacity 0.97 and green/blue as stored.
    const ThemeColor old{0.1, 0.333, 0.5, 0.97};
    QColor picked = old.color();
    picked.setRed(18);
    const ThemeColor edited = ThemeColor::edited(old, picked);
    EXPECT_EQ(edited.red, 18 / 255.0);
    // The picked colour carries 0.333 rounded to 16 bits, about 0.332998, so the exact match shows
    // that the stored value was kept.
    EXPECT_EQ(edited.green, 0.333);
    EXPECT_EQ(edited.blue, 0.5);
    EXPECT_EQ(edited.opacity, 0.97);

    // The colour panel reports 8-bit components: 0.97 arrives as 247 / 255 while the user only
    // picked a colour, and changes only when the user moves the opacity.
    const QColor panel = old.color().toRgb();
    struct Case {
        QColor reported;
        ThemeColor expected;
    };
    // In turn: red changed, nothing changed, opacity one step down (247 to 246), green one step
    // up. Since 0.333 * 255 is about 84.9, green is reported as 85 and the step gives 86.
    const Case cases[] = {
        {QColor(18, panel.green(), panel.blue(), panel.alpha()), {18 / 255.0, 0.333, 0.5, 0.97}},
        {QColor(panel.red(), panel.green(), panel.blue(), panel.alpha()), old},
        {QColor(panel.red(), panel.green(), panel.blue(), panel.alpha() - 1), {0.1, 0.333, 0.5, 246 / 255.0}},
        {QColor(panel.red(), panel.green() + 1, panel.blue(), panel.alpha()), {0.1, 86 / 255.0, 0.5, 0.97}},
    };
    for (const Case& c : cases) {
        const ThemeColor e = ThemeColor::edited(old, c.reported);
        EXPECT_EQ(e, c.expected) << c.reported.name(QColor::HexArgb).toStdString() << " gave " << e.red << " "
                                 << e.green << " " << e.blue << " " << e.opacity;
    }
}
