/*
 * Feeds JSON text to GridLayout::fromJson and compares the bytes that toJson returns. Reading
 * gives either a complete layout or an empty result, so the tests cover which keys may be absent,
 * which ranges are accepted, and that one bad value empties the result. Most inputs start from one
 * valid instance, and a test adds only the keys it is about. The last two tests go from a layout
 * to text and back, which ties the writer to the reader.
 */
#include "Widgets/Grid/GridLayout.h"

#include <gtest/gtest.h>

namespace {

const char* kId = "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0";

// Both fragments are pasted in as they are, so a non-empty one must bring its own leading comma.
// Passing ,"page":3 and ,"pageCount":1 gives
// {"instances":[{…,"size":"wide","page":3}],"pageCount":1}.
QByteArray layoutWith(const QByteArray& instanceFields, const QByteArray& tail = {})
{
    return "{\"instances\":[{\"id\":\"" + QByteArray(kId) + "\",\"kind\":\"clock\",\"size\":\"wide\"" + instanceFields
        + "}]" + tail + "}";
}

} // namespace

TEST(GridLayout, MissingOptionalKeysTakeTheirDefaults)
{
    const auto layout = GridLayout::fromJson(layoutWith(""));
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->instances.size(), 1u);
    const WidgetInstance& i = layout->instances.front();
    EXPECT_EQ(i.id, QUuid::fromString(QLatin1String(kId)));
    EXPECT_EQ(i.kind, QStringLiteral("clock"));
    EXPECT_EQ(i.size, WidgetSize::wide);
    EXPECT_EQ(i.order, 0);
    EXPECT_EQ(i.page, 0);
    EXPECT_EQ(i.col, -1);
    EXPECT_EQ(i.row, -1);
    EXPECT_FALSE(i.settings);
    EXPECT_EQ(layout->pageCount, 1);

    // For these optional keys null counts as absent. The required instances key is stricter: null
    // there is rejected further down.
    const auto nulls = GridLayout::fromJson(layoutWith(",\"order\":null,\"col\":null,\"settings\":null", ",\"pageCount\":null"));
    ASSERT_TRUE(nulls);
    EXPECT_EQ(nulls->instances.front().col, -1);
    EXPECT_FALSE(nulls->instances.front().settings);
    EXPECT_EQ(nulls->pageCount, 1);
}

TEST(GridLayout, PageCountCoversEveryInstancePage)
{
    // The result is the largest of 1, the stored count and the highest page plus one. Page 3 with
    // a stored 1 gives 4, while page 0 with a stored 5 keeps 5. Counts below 1 are raised, not
    // rejected.
    const struct {
        QByteArray json;
        int pageCount;
    } cases[] = {
        {layoutWith(",\"page\":3", ",\"pageCount\":1"), 4},
        {layoutWith(",\"page\":0", ",\"pageCount\":5"), 5},
        {"{\"instances\":[]}", 1},
        {"{\"instances\":[],\"pageCount\":0}", 1},
        {"{\"instances\":[],\"pageCount\":-7}", 1},
        {layoutWith(",\"page\":99", ",\"pageCount\":100"), 100},
    };
    for (const auto& c : cases) {
        const auto layout = GridLayout::fromJson(c.json);
        ASSERT_TRUE(layout) << c.json.toStdString();
        EXPECT_EQ(layout->pageCount, c.pageCount) << c.json.toStdString();
    }
}

TEST(GridLayout, OneBadValueMakesTheWholeFileUnreadable)
{
    // Each entry breaks one rule. Ids need their dashes in the right places and no braces, numbers
    // must be whole and fit an int, page ends at 99 and pageCount at 100. In the last entry a
    // valid instance does not save the list from the stray 7.
    const QByteArray cases[] = {
        "",
        "[]",
        "{\"pageCount\":1}",
        "{\"instances\":null}",
        "{\"instances\":[{\"kind\":\"clock\",\"size\":\"wide\"}]}",
        "{\"instances\":[{\"id\":\"" + QByteArray(kId) + "\",\"size\":\"wide\"}]}",
        "{\"instances\":[{\"id\":\"" + QByteArray(kId) + "\",\"kind\":\"clock\"}]}",
        "{\"instances\":[{\"id\":\"" + QByteArray(kId) + "\",\"kind\":\"clock\",\"size\":\"Big (3×2)\"}]}",
        "{\"instances\":[{\"id\":\"" + QByteArray(kId) + "\",\"kind\":7,\"size\":\"wide\"}]}",
        "{\"instances\":[{\"id\":\"{" + QByteArray(kId) + "}\",\"kind\":\"clock\",\"size\":\"wide\"}]}",
        "{\"instances\":[{\"id\":\"0F1E2D3C4B5A69788796A5B4C3D2E1F0\",\"kind\":\"clock\",\"size\":\"wide\"}]}",
        "{\"instances\":[{\"id\":\"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1FG\",\"kind\":\"clock\",\"size\":\"wide\"}]}",
        "{\"instances\":[{\"id\":\"0F1E2D3C-4B5A6-978-8796-A5B4C3D2E1F0\",\"kind\":\"clock\",\"size\":\"wide\"}]}",
        layoutWith(",\"order\":\"1\""),
        layoutWith(",\"order\":1.5"),
        layoutWith(",\"order\":2147483648"),
        layoutWith(",\"order\":-2147483649"),
        layoutWith(",\"col\":true"),
        layoutWith(",\"row\":1e10"),
        layoutWith(",\"page\":-1"),
        layoutWith(",\"page\":100"),
        layoutWith(",\"page\":1e300"),
        layoutWith("", ",\"pageCount\":101"),
        layoutWith("", ",\"pageCount\":\"2\""),
        layoutWith(",\"settings\":{\"font\":3}"),
        layoutWith(",\"settings\":[\"font\"]"),
        "{\"instances\":[{\"id\":\"" + QByteArray(kId) + "\",\"kind\":\"clock\",\"size\":\"wide\"},7]}",
    };
    for (const QByteArray& json : cases)
        EXPECT_FALSE(GridLayout::fromJson(json)) << json.toStdString();
}

TEST(GridLayout, OrderAtTheEdgesOfItsRangeAndLowerCaseIdsAreRead)
{
    // The reader limits col only to the int range, so a column far outside the grid still parses;
    // GridStore repairs such places when it loads.
    const auto high = GridLayout::fromJson(layoutWith(",\"order\":2147483647,\"col\":-2147483648"));
    ASSERT_TRUE(high);
    EXPECT_EQ(high->instances.front().order, 2147483647);
    EXPECT_EQ(high->instances.front().col, -2147483648);
    const QByteArray lower = layoutWith("").replace(kId, QByteArray(kId).toLower());
    const auto read = GridLayout::fromJson(lower);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->instances.front().id, QUuid::fromString(QLatin1String(kId)));
}

TEST(GridLayout, WritesKeysInOrderWithUpperCaseIdsAndSettingsOnlyWhenPresent)
{
    GridLayout layout;
    WidgetInstance a;
    a.id = QUuid::fromString(QString::fromLatin1(kId).toLower());
    a.kind = QStringLiteral("clock");
    a.size = WidgetSize::wideTall;
    a.order = 3;
    a.page = 1;
    a.col = 2;
    a.row = -1;
    // All three instances share one id, and the round trip below still succeeds, so the reader
    // does not reject duplicates. They differ only in settings: absent, filled and empty.
    WidgetInstance b = a;
    b.settings = std::map<QString, QString>{{QStringLiteral("style"), QStringLiteral("a\"b\\c\n")}};
    WidgetInstance c = a;
    c.settings = std::map<QString, QString>{};
    layout.instances = {a, b, c};
    layout.pageCount = 2;

    // The closing brace is left out so that each use can either end the object or append settings
    // first.
    const QByteArray fields = "{\"id\":\"" + QByteArray(kId) + "\",\"kind\":\"clock\",\"size\":\"wideTall\",\"order\":3,"
                              "\"page\":1,\"col\":2,\"row\":-1";
    EXPECT_EQ(layout.toJson(), "{\"instances\":[" + fields + "}," + fields + ",\"settings\":{\"style\":\"a\\\"b\\\\c\\n\"}},"
                                   + fields + ",\"settings\":{}}],\"pageCount\":2}");

    const auto read = GridLayout::fromJson(layout.toJson());
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, layout);
    // An empty settings map must come back as present but empty, not as absent.
    EXPECT_TRUE(read->instances[2].settings && read->instances[2].settings->empty());
}

TEST(GridLayout, FirstRunLayoutFillsTheFirstRowAndRoundTrips)
{
    const GridLayout layout = GridLayout::defaultLayout();
    EXPECT_EQ(layout.pageCount, 1);
    // A wide tile covers two columns, so the tiles start at 0, 2, 4 and 5 and fill all six columns
    // of row 0.
    const struct {
        const char* kind;
        WidgetSize size;
        int col;
    } expected[] = {{"clock", WidgetSize::wide, 0}, {"weather", WidgetSize::wide, 2},
                    {"battery", WidgetSize::small, 4}, {"temperature", WidgetSize::small, 5}};
    ASSERT_EQ(layout.instances.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        const WidgetInstance& i = layout.instances[size_t(k)];
        EXPECT_EQ(i.kind, QLatin1String(expected[k].kind));
        EXPECT_EQ(i.size, expected[k].size);
        EXPECT_EQ(i.order, k);
        EXPECT_EQ(i.page, 0);
        EXPECT_EQ(i.col, expected[k].col);
        EXPECT_EQ(i.row, 0);
        EXPECT_FALSE(i.settings);
        EXPECT_FALSE(i.id.isNull());
    }
    // Each call creates new ids, so two default layouts never compare equal.
    EXPECT_NE(GridLayout::defaultLayout().instances.front().id, layout.instances.front().id);
    const QByteArray json = layout.toJson();
    EXPECT_FALSE(json.contains("settings"));
    EXPECT_TRUE(json.contains(uuidString(layout.instances.front().id).toLatin1()));
    EXPECT_EQ(GridLayout::fromJson(json), layout);
}
