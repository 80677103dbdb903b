/*
 * Checks the built-in theme presets and the JSON form of Theme. The presets are compared with a
 * list of ids and names in their expected order, then a few colours with the hex texts they come
 * from. Further tests change one part of a copied theme to show what equality covers, send presets
 * and awkward values through encode and back through decode, and hand decode altered objects that
 * it has to refuse with an error text.
 */
#include "Theme/Theme.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>

namespace {

TEST(ThemeTest, BuiltInsAreTheTwentyFivePresetsInOrder)
{
    const std::vector<std::pair<QString, QString>> expected = {
        {"midnight", "Midnight"},       {"graphite", "Graphite"},       {"ocean", "Ocean"},
        {"sand", "Sand"},               {"rose", "Rose"},               {"forest", "Forest"},
        {"grape", "Grape"},             {"slate", "Slate"},             {"sunset", "Sunset Glow"},
        {"aurora", "Aurora Green"},     {"solar", "Solar Amber"},       {"cyber", "Cyber Neon"},
        {"frosty", "Glacier Blue"},     {"vaporwave", "Vaporwave"},     {"obsidian", "Obsidian"},
        {"tokyo_drift", "Tokyo Drift"}, {"arctic_haze", "Arctic Haze"}, {"lava_flow", "Lava Flow"},
        {"phantom", "Phantom"},         {"sakura", "Sakura"},           {"emerald_city", "Emerald City"},
        {"moondust", "Moondust"},       {"infrared", "Infrared"},       {"deep_space", "Deep Space"},
        {"caramel", "Caramel"}};
    const auto& presets = Theme::builtIns();
    // Stops the test on a length mismatch, because the loop below indexes expected by the position
    // in presets.
    ASSERT_EQ(presets.size(), expected.size());
    QSet<QString> ids;
    for (size_t i = 0; i < presets.size(); ++i) {
        EXPECT_EQ(presets[i].id, expected[i].first) << i;
        EXPECT_EQ(presets[i].name, expected[i].second) << i;
        EXPECT_EQ(presets[i].accent.opacity, 1.0) << i;
        EXPECT_GE(presets[i].surface.opacity, 0.96) << i;
        ids.insert(presets[i].id);
    }
    // The set drops repeats, so a size of 25 shows that no two presets share an id.
    EXPECT_EQ(ids.size(), 25);
    EXPECT_FALSE(ids.contains("custom"));
    EXPECT_EQ(Theme::defaultTheme(), presets.front());
    EXPECT_EQ(&Theme::builtIns(), &presets); // made once
}

TEST(ThemeTest, PresetColoursComeFromTheirHexTexts)
{
    const Theme midnight = Theme::defaultTheme();
    // Channels are bytes divided by 255, so 10 becomes about 0.039. The outer parentheses keep the
    // commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(midnight.accent, (ThemeColor{10 / 255.0, 132 / 255.0, 1, 1}));
    EXPECT_EQ(midnight.surface, ThemeColor::fromHex(u"#0B0B0F", 0.96));
    EXPECT_EQ(midnight.surfaceElevated, (ThemeColor{1, 1, 1, 0.08}));
    EXPECT_EQ(midnight.textSecondary, (ThemeColor{1, 1, 1, 0.55}));

    const Theme& tokyo = Theme::builtIns()[15];
    EXPECT_EQ(tokyo.surface, ThemeColor::fromHex(u"#0D0221", 0.97));
    EXPECT_EQ(tokyo.separator, ThemeColor::fromHex(u"#FE4365", 0.16));
    const Theme& caramel = Theme::builtIns().back();
    EXPECT_EQ(caramel.textSecondary, ThemeColor::fromHex(u"#B8A088", 0.58));
}

TEST(ThemeTest, EqualityCoversIdNameAndRoles)
{
    Theme a = Theme::defaultTheme();
    Theme b = a;
    b.name = "Other";
    EXPECT_NE(a, b);
    b = a;
    b.id = "custom";
    EXPECT_NE(a, b);
    b = a;
    // role gives access to the stored colour, so this changes b's separator and leaves a as it
    // was.
    b.role(ThemeRole::separator).opacity = 0.2;
    EXPECT_NE(a, b);
}

TEST(ThemeTest, EncodingIsCompactInFieldOrderAndRoundTripsExactly)
{
    const QByteArray json = *Theme::defaultTheme().encode();
    EXPECT_TRUE(json.startsWith(R"({"id":"midnight","name":"Midnight","accent":{"red":)")) << json.constData();
    EXPECT_FALSE(json.contains(' '));
    EXPECT_FALSE(json.contains('\n'));
    const QList<QByteArray> keys = {"\"accent\"", "\"surface\"", "\"surfaceElevated\"", "\"textPrimary\"",
                                    "\"textSecondary\"", "\"separator\""};
    qsizetype last = 0;
    for (const QByteArray& k : keys) {
        const qsizetype at = json.indexOf(k);
        // indexOf gives -1 for an absent key, so this fails for a missing role as well as for one
        // out of order.
        EXPECT_GT(at, last) << k.constData();
        last = at;
    }

    for (const Theme& preset : Theme::builtIns())
        EXPECT_EQ(Theme::decode(*preset.encode()), preset) << preset.id.toStdString();

    // The quote, line break and backslash need JSON escapes. 0.1 + 0.2 and 1.0 / 3 survive only if
    // enough digits are written, and 5e-324 is the smallest positive double. The 1.5 and -2 show
    // that components outside 0 to 1 are not clamped on the way.
    Theme odd{"we\"ird\n", "Ünïcode \\ name", {0.1 + 0.2, 1.0 / 3, 1e-300, -0.0}, {1.5, -2, 5e-324, 1},
              {}, {}, {}, {}};
    const auto back = Theme::decode(*odd.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, odd);
    EXPECT_EQ(back->accent.red, 0.1 + 0.2);
    EXPECT_EQ(back->surface.blue, 5e-324);
}

TEST(ThemeTest, EncodingFailsOnNonFiniteComponents)
{
    Theme t = Theme::defaultTheme();
    // JSON has no number for infinity, so encode has to return nothing and name the offending role
    // in the error.
    t.textPrimary.green = std::numeric_limits<double>::infinity();
    QString error;
    EXPECT_FALSE(t.encode(&error));
    EXPECT_TRUE(error.contains("textPrimary")) << error.toStdString();
}

TEST(ThemeTest, DecodingIsStrict)
{
    // The two extra keys must not disturb decoding. They stay in the objects derived from good
    // below, so those cases are refused for their own change and not for an unknown key.
    QJsonObject good = QJsonDocument::fromJson(*Theme::defaultTheme().encode()).object();
    good.insert("version", 3);
    good.insert("note", "ignored");
    EXPECT_EQ(Theme::fromJson(good), Theme::defaultTheme());

    // Whole numbers must be accepted as components, and key order must not matter: here name
    // precedes id and separator comes before the other roles.
    const QByteArray integers = R"({"name":"N","id":"i","separator":{"red":1,"green":0,"blue":0,"opacity":1},
        "accent":{"red":1,"green":0,"blue":0,"opacity":1},"surface":{"red":1,"green":0,"blue":0,"opacity":1},
        "surfaceElevated":{"red":1,"green":0,"blue":0,"opacity":1},"textPrimary":{"red":1,"green":0,"blue":0,"opacity":1},
        "textSecondary":{"red":1,"green":0,"blue":0,"opacity":1}})";
    ASSERT_TRUE(Theme::decode(integers));
    EXPECT_EQ(Theme::decode(integers)->separator, (ThemeColor{1, 0, 0, 1}));

    const auto without = [&](const QString& key) {
        QJsonObject o = good;
        o.remove(key);
        return QJsonDocument(o).toJson();
    };
    const auto with = [&](const QString& key, const QJsonValue& v) {
        QJsonObject o = good;
        o.insert(key, v);
        return QJsonDocument(o).toJson();
    };
    // toObject yields a separate object, so removing a key here leaves good with its full accent.
    QJsonObject accentWithoutOpacity = good.value("accent").toObject();
    accentWithoutOpacity.remove("opacity");
    QJsonObject accentWithString = good.value("accent").toObject();
    accentWithString.insert("red", "0.5");

    // In the huge number case replace acts on every match in a copy of integers, so red lies
    // beyond the range of a double in all six roles.
    const std::vector<std::pair<const char*, QByteArray>> bad = {
        {"accent without opacity", with("accent", accentWithoutOpacity)},
        {"component as string", with("accent", accentWithString)},
        {"missing id", without("id")},
        {"missing separator", without("separator")},
        {"misspelt role", [&] {
             // take removes surface and passes its value to the misspelt key. As unknown keys are
             // ignored, it is the absence of surface that gets this object refused.
             QJsonObject o = good;
             o.insert("surfase", o.take("surface"));
             return QJsonDocument(o).toJson();
         }()},
        {"null name", with("name", QJsonValue())},
        {"numeric id", with("id", 7)},
        {"role as array", with("surface", QJsonArray{1, 1, 1, 1})},
        {"empty object", "{}"},
        {"array", "[]"},
        {"not json", "{\"id\":"},
        {"empty", ""},
        {"huge number", QByteArray(integers).replace("\"red\":1,", "\"red\":1e999,")},
    };
    for (const auto& [what, bytes] : bad) {
        QString error;
        EXPECT_FALSE(Theme::decode(bytes, &error)) << what;
        EXPECT_FALSE(error.isEmpty()) << what;
    }
}

} // namespace
