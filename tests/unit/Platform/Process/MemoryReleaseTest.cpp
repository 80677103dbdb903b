#include "Platform/Process/MemoryRelease.h"

#include <QFile>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Whether a file whose name holds `name` is mapped into this process (FreeType maps the font
// files of the faces it has open).
bool mapped(const QString& name)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return QString::fromUtf8(maps.readAll()).contains(name);
}

QImage drawn(const QFont& font)
{
    QImage image(160, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Thin 0123"));
    return image;
}

} // namespace

TEST(MemoryReleaseTest, ForgettingEmptiesTheStoresThatLiveAndOnlyThose)
{
    int first = 0, second = 0, third = 0;
    MemoryRelease::KeptStore a([&] { ++first; });
    auto b = std::make_unique<MemoryRelease::KeptStore>([&] { ++second; });
    MemoryRelease::KeptStore c([&] { ++third; });
    MemoryRelease::forgetKept();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(third, 1);
    // A store that ended (here the one between two others) is no longer asked.
    b.reset();
    MemoryRelease::forgetKept();
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(third, 2);
}

// The font cache keeps every engine it loaded. Forgetting lets go of a face nothing holds any
// longer (its file is unmapped) and keeps the engine of a font that lives on (its page is still
// shown): that one is not loaded anew when next drawn. Either way the font draws as before, also
// after a second forgetting.
TEST(MemoryReleaseTest, AFontNothingHoldsIsLetGoAndOneInUseStaysAndBothDrawAlike)
{
    if (!MemoryRelease::clearsFontCache())
        GTEST_SKIP() << "built without Qt's private font header";
    const auto thin = [] {
        QFont font(QStringLiteral("JetBrains Mono"));
        font.setWeight(QFont::Thin); // a face nothing else in the program draws with
        font.setPixelSize(23);
        return font;
    };
    if (!QFontInfo(thin()).styleName().contains(QStringLiteral("Thin")))
        GTEST_SKIP() << "the thin monospaced face is not installed (scripts/setup.sh installs it)";
    const QString file = QStringLiteral("JetBrainsMono-Thin.ttf");
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "a font that lives on" : "a font that went");
        // Measured as a tile measures its texts: the font itself holds its engine from then on.
        auto font = std::make_unique<QFont>(thin());
        QFontMetricsF(*font).horizontalAdvance(QStringLiteral("Thin 0123"));
        const QImage before = drawn(*font);
        ASSERT_TRUE(mapped(file));
        if (!held)
            font.reset();
        MemoryRelease::forgetKept();
        EXPECT_EQ(mapped(file), held) << (held ? "the face of a font in use was let go"
                                               : "the face stays loaded though nothing holds it");
        EXPECT_EQ(drawn(font ? *font : thin()), before);
        // What the first forgetting kept is cached as before: a second one finds it in order.
        MemoryRelease::forgetKept();
        EXPECT_EQ(mapped(file), held);
        EXPECT_EQ(drawn(font ? *font : thin()), before);
        font.reset();
        MemoryRelease::forgetKept();
        EXPECT_FALSE(mapped(file)) << "the face stays loaded once its font went";
    }
}
