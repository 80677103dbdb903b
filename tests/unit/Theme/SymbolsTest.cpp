#include "Theme/Symbols.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QRegularExpression>
#include <gtest/gtest.h>

// Every symbol name written as sym("...") anywhere in the program has an entry in the table.
TEST(Symbols, EveryNameUsedInTheCodeHasAnEntry)
{
    const QRegularExpression use(QString::fromLatin1(R"re(\bsym\(\s*"([^"]+)"\s*\))re"));
    QStringList missing;
    int uses = 0;
    QDirIterator it(QStringLiteral(RIDGELARK_SOURCE_DIR "/RidgelarkKit"), {"*.cpp", "*.h"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        for (auto m = use.globalMatch(text); m.hasNext();) {
            const QString name = m.next().captured(1);
            ++uses;
            if (!Symbols::has(name))
                missing << QStringLiteral("%1 (%2)").arg(name, it.fileName());
        }
    }
    EXPECT_GT(uses, 0);
    EXPECT_TRUE(missing.isEmpty()) << missing.join(", ").toStdString();
}

TEST(Symbols, GlyphsComeFromTheIconFont)
{
    const QFont font = Symbols::font(24);
    EXPECT_TRUE(QFontDatabase::families().contains(font.family())) << font.family().toStdString();
    // A ligature draws as one icon, about as wide as it is tall, not as its letters.
    const QFontMetricsF fm(font);
    EXPECT_LT(fm.horizontalAdvance(Symbols::glyph("pin.fill")), 40);
    EXPECT_EQ(Symbols::glyph("no.such.symbol"), "help_outline");
}

// Symbols shown side by side as a pair stand for different things and must not look the same.
TEST(Symbols, PairedSymbolsDrawDifferentGlyphs)
{
    const std::pair<const char*, const char*> pairs[] = {
        {"sunrise.fill", "sunset.fill"},
    };
    for (const auto& [a, b] : pairs)
        EXPECT_NE(Symbols::glyph(sym(a)), Symbols::glyph(sym(b))) << a << " / " << b;
}
