/*
 * Renders widget tiles to PNG files in temporary folders and reads the images, the result and the
 * report back. A command line gives a flag index, the index gives an output folder, render writes
 * one image per kind and size into it, and report turns the result into an exit code and text.
 * Expected file names come from the live registry, so a new widget is covered without a change
 * here. The folder's order matters: the failure test relies on images being written in registry
 * order.
 */
#include "Debug/WidgetRenderHarness.h"

#include "Widgets/Grid/WidgetRegistry.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Takes plain literals so that a table row can hold a whole command line; the program name is at
// index 0, as in a real one.
QStringList args(std::initializer_list<const char*> list)
{
    QStringList out;
    for (const char* a : list)
        out.append(QString::fromUtf8(a));
    return out;
}

// The "<kind>_<size>.png" names a render of the current registry writes, in order.
QStringList expectedFiles()
{
    QStringList names;
    for (const WidgetDefinition& d : WidgetRegistry::definitions())
        for (WidgetSize size : d.metadata.allowedSizes)
            names.append(d.metadata.kind + QLatin1Char('_') + toString(size) + QStringLiteral(".png"));
    return names;
}

// Returns all that was written to the stream so far, from its start, and leaves the position at
// the end.
QString readAll(std::FILE* f)
{
    // A stream just written to must be flushed or repositioned before it is read.
    std::fflush(f);
    std::rewind(f);
    QByteArray bytes;
    char buffer[512];
    size_t n;
    // A short read is appended by its real length; the loop ends when nothing more comes.
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, qsizetype(n));
    return QString::fromUtf8(bytes);
}

// The environment a render reads its preferences through: folders of its own in `root`.
Environment renderEnvironment(const QTemporaryDir& root)
{
    return TestEnvironment::rootedIn(root.filePath(QStringLiteral("env")));
}

} // namespace

TEST(WidgetRenderHarness, FlagAndFolderFromTheCommandLine)
{
    const QString cwd = QDir::currentPath();
    const QString tmp = QStringLiteral("/scratch");
    // The folder's second member is true only for the default folder under tmp, and false for one
    // named by the user. The argument after the flag is taken as the folder even when it looks
    // like an option, a relative one is resolved against the current folder, and of two flags the
    // first counts.
    const struct {
        QStringList arguments;
        int index;
        WidgetRenderHarness::OutputFolder folder;
    } cases[] = {
        {args({"ridgelark", "--render-widgets"}), 1, {tmp + "/ridgelark-widget-renders", true}},
        {args({"ridgelark", "--render-widgets", "out/tiles"}), 1, {cwd + "/out/tiles", false}},
        {args({"ridgelark", "--render-widgets", "/abs/x/"}), 1, {"/abs/x", false}},
        {args({"ridgelark", "--render-widgets", "--verbose"}), 1, {cwd + "/--verbose", false}},
        {args({"ridgelark", "-v", "--render-widgets", "a", "--render-widgets", "b"}), 2, {cwd + "/a", false}},
    };
    for (const auto& c : cases) {
        const int index = WidgetRenderHarness::flagIndex(c.arguments);
        EXPECT_EQ(index, c.index) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(WidgetRenderHarness::outputDir(c.arguments, index, tmp), c.folder) << c.arguments.join(' ').toStdString();
    }
    EXPECT_EQ(WidgetRenderHarness::flagIndex(args({"ridgelark"})), -1);
    // The flag must match as a whole and in case: a value joined with = does not count.
    EXPECT_EQ(WidgetRenderHarness::flagIndex(args({"ridgelark", "--render-widgets=x", "--Render-widgets"})), -1);
    EXPECT_EQ(WidgetRenderHarness::flagIndex({}), -1);
}

TEST(WidgetRenderHarness, TileFramesAndImageSizes)
{
    // Frames are in points and images in pixels: each side gains a margin of 10 points at both
    // ends and is then doubled, so 70 gives (70 + 20) * 2 = 180 and 242 gives 524.
    const struct {
        WidgetSize size;
        QSizeF frame;
        QSize image;
    } cases[] = {
        {WidgetSize::small, {70, 70}, {180, 180}},     {WidgetSize::tall, {70, 156}, {180, 352}},
        {WidgetSize::wide, {156, 70}, {352, 180}},     {WidgetSize::large, {156, 156}, {352, 352}},
        {WidgetSize::banner, {242, 70}, {524, 180}},   {WidgetSize::wideTall, {242, 156}, {524, 352}},
        {WidgetSize::huge, {242, 242}, {524, 524}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WidgetRenderHarness::tileFrame(c.size), c.frame) << toString(c.size).toStdString();
        EXPECT_EQ(WidgetRenderHarness::imageSize(c.size), c.image) << toString(c.size).toStdString();
    }
}

TEST(WidgetRenderHarness, RendersEveryKindAtEverySizeIntoTheFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("renders/nested"));
    QDir().mkpath(folder);
    // An older image is replaced and a foreign file stays.
    {
        // The text is no valid image, so if it were left in place, loading clock_small.png below
        // would give a null image. The block closes both files before the render starts.
        QFile old(folder + QStringLiteral("/clock_small.png"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        QFile other(folder + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("keep");
    }

    std::FILE* err = std::tmpfile();
    const auto result = WidgetRenderHarness::render({folder, false}, renderEnvironment(dir), err);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(readAll(err).isEmpty());
    std::fclose(err);

    const QStringList expected = expectedFiles();
    EXPECT_EQ(result.tiles, expected.size());
    // Two names written out by hand: the list is built from the registry, so it would follow a
    // changed kind or size name without complaint.
    EXPECT_TRUE(expected.contains(QStringLiteral("clock_wideTall.png")));
    EXPECT_TRUE(expected.contains(QStringLiteral("analogclock_large.png")));
    for (const QString& name : expected) {
        QImage image(folder + QLatin1Char('/') + name);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        // The size is what follows the last underscore, up to the dot: clock_wideTall.png gives
        // wideTall.
        const QString size = name.section(QLatin1Char('_'), -1).section(QLatin1Char('.'), 0, 0);
        EXPECT_EQ(image.size(), WidgetRenderHarness::imageSize(*widgetSizeFromString(size))) << name.toStdString();
        // The corner pixel lies in the margin around the tile, where only the backdrop is drawn.
        EXPECT_EQ(image.pixelColor(0, 0).rgb(), WidgetRenderHarness::backdropColor().rgb()) << name.toStdString();
        EXPECT_FALSE(image.hasAlphaChannel() && image.pixelColor(0, 0).alpha() != 255);
    }
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/notes.txt")));

    std::FILE* out = std::tmpfile();
    err = std::tmpfile();
    // Success is exit code 0 with two lines on out, the tile count and the folder, and nothing on
    // err.
    EXPECT_EQ(WidgetRenderHarness::report(result, {folder, false}, out, err), 0);
    EXPECT_EQ(readAll(out), QStringLiteral("rendered %1 tiles\nRENDER_OK %2\n").arg(expected.size()).arg(folder));
    EXPECT_TRUE(readAll(err).isEmpty());
    std::fclose(out);
    std::fclose(err);
}

TEST(WidgetRenderHarness, ContentFillsTheTileInsideItsPadding)
{
    // A definition whose view is one colour; it checks the instance it is handed.
    auto filled = [](QColor color) {
        WidgetDefinition definition;
        definition.metadata.kind = QStringLiteral("probe");
        // The colour is captured by value because makeView runs after this lambda has returned.
        definition.makeView = [color](const TileContext&, WidgetSize, const std::optional<WidgetInstance>& instance,
                                      QWidget* parent) -> QWidget* {
            EXPECT_TRUE(instance.has_value());
            EXPECT_FALSE(instance->isPlaced());
            EXPECT_FALSE(instance->settings.has_value());
            auto* w = new QWidget(parent);
            // A plain child widget does not paint its palette's background by itself; without this
            // the tile would show no colour.
            w->setAutoFillBackground(true);
            QPalette p = w->palette();
            p.setColor(QPalette::Window, color);
            w->setPalette(p);
            return w;
        };
        return definition;
    };
    const WidgetDefinition solid = filled(Qt::red);
    const QImage image = WidgetRenderHarness::renderTile(solid, WidgetSize::small, TileContext{});
    ASSERT_EQ(image.size(), QSize(180, 180));
    // The limits leave room for small colour differences. The image is captured by reference, so
    // the same check can be repeated after the next render.
    auto isRed = [&](int x, int y) {
        const QColor c = image.pixelColor(x, y);
        return c.red() > 200 && c.green() < 60 && c.blue() < 60;
    };
    EXPECT_TRUE(isRed(90, 90));      // middle of the content
    // Ten points of margin and eight of padding put the content's first pixel at 2 * 18 = 36.
    EXPECT_TRUE(isRed(2 * 18, 90));  // content starts 8 points inside the tile
    EXPECT_FALSE(isRed(2 * 17, 90)); // padding
    EXPECT_TRUE(isRed(2 * 18, 2 * 18));  // its corner lies inside the tile's rounded corner
    // Content covers pixels 36 to 143, so 180 - 36 = 144 is the first one past it.
    EXPECT_FALSE(isRed(180 - 2 * 18, 90));
    EXPECT_EQ(image.pixelColor(2, 2).rgb(), WidgetRenderHarness::backdropColor().rgb());

    // Tiles of one size are drawn in one buffer: an image still held keeps its own pixels.
    const QImage next = WidgetRenderHarness::renderTile(filled(Qt::blue), WidgetSize::small, TileContext{});
    // Still red after a blue tile of the same size was drawn.
    EXPECT_TRUE(isRed(90, 90));
    EXPECT_GT(next.pixelColor(90, 90).blue(), 200);
    EXPECT_EQ(next.pixelColor(2, 2).rgb(), WidgetRenderHarness::backdropColor().rgb());

    WidgetDefinition none = solid;
    none.makeView = [](const TileContext&, WidgetSize, const std::optional<WidgetInstance>&, QWidget*) -> QWidget* {
        return nullptr;
    };
    // A definition that makes no view yields a null image, not an empty tile.
    EXPECT_TRUE(WidgetRenderHarness::renderTile(none, WidgetSize::small, TileContext{}).isNull());
}

TEST(WidgetRenderHarness, FolderThatCannotBeMadeFailsBeforeRendering)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("plain"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // A path below a regular file cannot be created whatever the user's rights, so this fails for
    // root too.
    const QString below = file + QStringLiteral("/out");
    const auto result = WidgetRenderHarness::render({below, false}, renderEnvironment(dir));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.tiles, 0);
    EXPECT_TRUE(result.error.contains(below)) << result.error.toStdString();

    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    // Failure is exit code 1 with a single line on err, and out stays empty.
    EXPECT_EQ(WidgetRenderHarness::report(result, {below, false}, out, err), 1);
    EXPECT_TRUE(readAll(out).isEmpty());
    EXPECT_EQ(readAll(err), QStringLiteral("RENDER_FAIL ") + result.error + QLatin1Char('\n'));
    std::fclose(out);
    std::fclose(err);
}

TEST(WidgetRenderHarness, FailedWriteStopsAtOnceAndKeepsEarlierImages)
{
    const QStringList expected = expectedFiles();
    // The test needs a first image that succeeds and a second that fails.
    ASSERT_GE(expected.size(), 2);
    QTemporaryDir dir;
    // A folder in the place of the second image: it cannot be written as a file.
    ASSERT_TRUE(QDir(dir.path()).mkdir(expected.at(1)));
    const auto result = WidgetRenderHarness::render({dir.path(), false}, renderEnvironment(dir));
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(expected.at(1))) << result.error.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(expected.at(0))));
    // Nothing from the third name on may exist, which shows that the render stopped and did not
    // just skip the bad one.
    for (qsizetype k = 2; k < expected.size(); ++k)
        EXPECT_FALSE(QFile::exists(dir.filePath(expected.at(k)))) << expected.at(k).toStdString();
}

TEST(WidgetRenderHarness, DefaultFolderMustBeADirectoryOfThisUser)
{
    QTemporaryDir tmp;
    const Environment environment = renderEnvironment(tmp);
    // No folder is named, so this is the default one, the case where render checks what is already
    // there.
    const auto folder = WidgetRenderHarness::outputDir(args({"ridgelark", "--render-widgets"}), 1, tmp.path());
    ASSERT_EQ(folder.path, tmp.path() + QStringLiteral("/ridgelark-widget-renders"));
    const QByteArray path = QFile::encodeName(folder.path);

    // A regular file or a link in its place is refused; nothing is written through it.
    {
        QFile f(folder.path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    auto result = WidgetRenderHarness::render(folder, environment);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error,
              QStringLiteral("The folder \"%1\" is not a directory owned by this user").arg(folder.path));
    QFile::remove(folder.path);

    const QString elsewhere = tmp.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    // The link leads to a directory this user owns, so a check that followed it would pass; the
    // link itself must be refused.
    ASSERT_TRUE(QFile::link(elsewhere, folder.path));
    result = WidgetRenderHarness::render(folder, environment);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    // Removes the link, not its target, so that the next render finds nothing in its place.
    QFile::remove(folder.path);

    // Missing: made private to this user, then used.
    result = WidgetRenderHarness::render(folder, environment);
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    struct stat st{};
    ASSERT_EQ(::stat(path.constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: all for the owner, none for
    // others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(result.tiles, expectedFiles().size());
}
