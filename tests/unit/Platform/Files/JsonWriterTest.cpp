/*
 * Checks the text a streaming JSON writer builds from chained calls: order and commas, string
 * escaping, and numbers. Exact bytes are compared where layout matters, while escaped strings go
 * through Qt's own parser, so the writer is not judged by its own rules.
 */
#include "Platform/Files/JsonWriter.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <gtest/gtest.h>

// "b" comes before "a" to show that keys are not sorted. Closing a container returns to the
// enclosing one, where the next key or element needs a comma again.
TEST(JsonWriter, KeepsKeyOrderAndPlacesCommas)
{
    JsonWriter w;
    w.beginObject().key("b").integer(1).key("a").beginArray();
    w.beginObject().endObject();
    w.string("x");
    w.beginArray().endArray();
    w.endArray().key("c").beginObject().key("z").integer(-2).endObject().endObject();
    EXPECT_EQ(w.bytes(), R"({"b":1,"a":[{},"x",[]],"c":{"z":-2}})");
}

TEST(JsonWriter, EscapedStringsReadBackUnchanged)
{
    const QString cases[] = {
        QStringLiteral("plain"),
        QStringLiteral("quote \" and backslash \\"),
        QStringLiteral("controls \n\r\t\b\f and \x01\x1f"),
        QStringLiteral("Grüße ✓ 🙂"),
        QString(),
    };
    for (const QString& text : cases) {
        JsonWriter w;
        // The text serves as key and value, so both paths must escape alike.
        w.beginObject().key(text).string(text).endObject();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(w.bytes(), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << w.bytes().constData();
        EXPECT_EQ(doc.object().value(text).toString(), text);
    }
}

TEST(JsonWriter, RefusesNumbersJsonCannotHold)
{
    JsonWriter w;
    w.beginArray();
    EXPECT_TRUE(w.number(0.1));
    // A refused number leaves no trace, not even a comma, so -2.5e-08 directly follows 0.1 in the
    // result.
    EXPECT_FALSE(w.number(std::nan("")));
    EXPECT_FALSE(w.number(INFINITY));
    EXPECT_TRUE(w.number(-2.5e-8));
    w.endArray();
    EXPECT_EQ(w.bytes(), "[0.1,-2.5e-08]");
}
