#include "Platform/Process/MemoryRelease.h"

#include <QFile>
#include <QFont>
#include <QFontInfo>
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

// The font cache keeps every engine it loaded; forgetting lets go of a face no text is drawn with
// (its file is unmapped), and the font draws the same when next used.
TEST(MemoryReleaseTest, AFontNoTextHoldsIsLetGoAndDrawsAlikeAgain)
{
    if (!MemoryRelease::clearsFontCache())
        GTEST_SKIP() << "built without Qt's private font header";
    QFont font(QStringLiteral("JetBrains Mono"));
    font.setWeight(QFont::Thin); // a face nothing else in the program draws with
    font.setPixelSize(23);
    if (!QFontInfo(font).styleName().contains(QStringLiteral("Thin")))
        GTEST_SKIP() << "the thin monospaced face is not installed (scripts/setup.sh installs it)";
    const QString file = QStringLiteral("JetBrainsMono-Thin.ttf");
    const QImage before = drawn(font);
    ASSERT_TRUE(mapped(file));
    MemoryRelease::forgetKept();
    EXPECT_FALSE(mapped(file)) << "the face stays loaded though no text holds it";
    EXPECT_EQ(drawn(font), before);
    EXPECT_TRUE(mapped(file));
}
