#include "Platform/Process/MemoryRelease.h"
#include "Theme/PaintCache.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

// Kept pictures are drawn once per key and drawn again, alike, only after the store let go of
// them: when it was full, or when the panel settled (MemoryRelease::forgetKept).
TEST(KeptPictures, DrawEachKeyOnceUntilTheStoreLetsGo)
{
    int draws = 0;
    const auto draw = [&draws](QPainter& p) {
        ++draws;
        p.fillRect(QRectF(0, 0, 6, 4), QColor(10, 120, 200));
    };
    KeptPictures kept(2);
    const auto picture = [&](const char* key) { return kept.picture(QByteArray(key), QSizeF(6, 4), 2, draw); };
    const QImage first = picture("a");
    EXPECT_EQ(first.size(), QSize(12, 8));
    const struct {
        const char* what;
        const char* key;
        int draws; // after the step
    } steps[] = {
        {"the same key again", "a", 1},
        {"a second key", "b", 2},
        {"both kept", "a", 2},
        {"a third key fills the store: it starts afresh", "c", 3},
        {"so the first is drawn anew", "a", 4},
        {"the third is kept", "c", 4},
    };
    for (const auto& step : steps) {
        const QImage shown = picture(step.key);
        EXPECT_EQ(draws, step.draws) << step.what;
        if (QByteArray(step.key) == "a") {
            EXPECT_EQ(shown, first) << step.what;
        }
    }
    MemoryRelease::forgetKept();
    EXPECT_EQ(picture("c"), picture("c"));
    EXPECT_EQ(draws, 5) << "the pictures outlived the panel settling";
    EXPECT_EQ(picture("a"), first);
    EXPECT_EQ(draws, 6);
}
