#include "Debug/WidgetRenderHarness.h"

#include "Platform/Files/FileSteps.h"
#include "Platform/Freedesktop/FontFormats.h"
#include "Platform/Process/ProcessEnd.h"
#include "Platform/Process/ProcessVariables.h"

#include "Widgets/Grid/GridMetrics.h"
#include "Notch/StoreGraph.h"

#include "Services/Notes/DailyHabitsStore.h"
#include "Services/Notes/TaskStore.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/Glass.h"
#include "Theme/PaintCache.h"
#include "Theme/ThemeStore.h"
#include "Widgets/Grid/WidgetRegistry.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QLayout>
#include <QPainter>
#include <QPainterPath>
#include <QUuid>
#include <QWidget>
#include <filesystem>
#include <map>
#include <memory>

namespace {

void writeLine(std::FILE* stream, const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Layouts of a view that was never shown are set up here, as showing it would.
void activateLayouts(QWidget* view)
{
    QList<QWidget*> widgets = view->findChildren<QWidget*>();
    widgets.prepend(view);
    for (QWidget* w : widgets)
        if (QLayout* layout = w->layout())
            layout->activate();
}

} // namespace

int WidgetRenderHarness::flagIndex(const QStringList& arguments)
{
    return int(arguments.indexOf(QLatin1String(kFlag)));
}

WidgetRenderHarness::OutputFolder WidgetRenderHarness::outputDir(const QStringList& arguments, int index,
                                                                 const QString& temporaryFolder)
{
    if (index >= 0 && index + 1 < arguments.size())
        return {QDir::cleanPath(QDir::current().absoluteFilePath(arguments.at(index + 1))), false};
    return {QDir::cleanPath(QDir(temporaryFolder).absoluteFilePath(QLatin1String(kDefaultFolderName))), true};
}

QSizeF WidgetRenderHarness::tileFrame(WidgetSize size)
{
    // The tile as the grid shows it, inset by 2 points on every side.
    return GridMetrics::tileSize(size) - QSizeF(4, 4);
}

QSize WidgetRenderHarness::imageSize(WidgetSize size)
{
    const QSizeF points = tileFrame(size) + QSizeF(2 * kMargin, 2 * kMargin);
    return (points * kScale).toSize();
}

QColor WidgetRenderHarness::backdropColor()
{
    return QColor::fromRgbF(0.04f, 0.06f, 0.11f, 1.0f);
}

std::optional<QString> WidgetRenderHarness::prepareFolder(const OutputFolder& folder)
{
    // A shared name in the temporary directory: whoever made it first owns it. Only a real
    // directory of this user is written into, never one of another user or a link.
    if (folder.isDefault)
        return FileSteps::makeOwnedFolder(folder.path);
    const QByteArray path = QFile::encodeName(folder.path);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path.toStdString()), ec);
    if (ec)
        return QStringLiteral("Could not create the folder \"%1\": %2")
            .arg(folder.path, QString::fromLocal8Bit(ec.message().c_str()));
    return std::nullopt;
}

QImage WidgetRenderHarness::renderTile(const WidgetDefinition& definition, WidgetSize size, const TileContext& env)
{
    const QSizeF frame = tileFrame(size);
    const QRectF tile(QPointF(kMargin, kMargin), frame);
    const QRectF content = tile.adjusted(kPadding, kPadding, -kPadding, -kPadding);

    WidgetInstance instance;
    instance.id = QUuid::createUuid();
    instance.kind = definition.metadata.kind;
    instance.size = size;
    std::unique_ptr<QWidget> view(definition.makeView ? definition.makeView(env, size, instance, nullptr) : nullptr);
    if (!view)
        return QImage();
    view->setAttribute(Qt::WA_DontShowOnScreen);
    view->resize(content.size().toSize());
    activateLayouts(view.get());

    // Tiles of one size are drawn in the same buffer, one after the other: a fresh image would
    // cost a page fault per 4 KiB each time. A caller that still holds the last tile's image
    // makes the next one copy it first (the images are shared, never drawn over under it).
    static std::map<std::pair<int, int>, QImage> buffers;
    const QSize pixels = imageSize(size);
    if (buffers.size() > 8)
        buffers.clear();
    QImage& layer = buffers[{pixels.width(), pixels.height()}];
    if (layer.size() != pixels)
        layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(kScale);
    layer.fill(Qt::transparent);
    view->render(&layer, content.topLeft().toPoint(), QRegion(), QWidget::DrawChildren);
    view.reset();

    // Clipped to the tile's rounded corners. The mask and the glass backdrop depend only on the
    // size and the look, so each is drawn once for all tiles of that size.
    static KeptPictures masks(8);
    static KeptPictures backdrops(8);
    const QSizeF points = QSizeF(pixels) / kScale;
    const QImage& mask = masks.picture(paintKey(pixels.width(), pixels.height()), points, kScale, [&](QPainter& m) {
        QPainterPath outline;
        outline.addRoundedRect(tile, kCornerRadius, kCornerRadius);
        m.fillPath(outline, Qt::black);
    });
    {
        QPainter l(&layer);
        l.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        l.drawImage(QPointF(0, 0), mask);
    }

    const Theme& theme = currentTheme(env.themeStore);
    const double strength = env.themeStore ? env.themeStore->glassStrength() : ThemeStore::kDefaultGlassStrength;
    const GlassContext context = AppearanceSettings::glassContext(env.appearance);
    const QByteArray look = paintKey(pixels.width(), pixels.height(), strength, context.reduceTransparency,
                                     context.compositorAvailable, theme.accent.color().rgba(),
                                     theme.separator.color().rgba(), theme.surfaceElevated.color().rgba());
    const QImage& backdrop = backdrops.picture(look, points, kScale, [&](QPainter& b) {
        b.fillRect(QRectF(QPointF(0, 0), points), backdropColor());
        GlassTileBackground::paint(b, tile, kCornerRadius, theme, strength, context, /*focused=*/false);
    });
    // The backdrop goes under the tile's drawing: the same picture as the drawing over a copy of
    // the backdrop, without the copy.
    QPainter p(&layer);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOver);
    p.drawImage(QPointF(0, 0), backdrop);
    p.end();
    return layer;
}

WidgetRenderHarness::Result WidgetRenderHarness::render(const OutputFolder& folder, const Environment& environment,
                                                       std::FILE* err)
{
    Result result;
    if (const auto error = prepareFolder(folder)) {
        result.error = *error;
        return result;
    }

    // Rendering reads the user's preferences and files and never writes any of them.
    const auto stores = std::make_unique<StoreGraph>(PlatformServices::system(environment, /*readOnly=*/true));
    // The tiles' contexts point into the environment's facilities: keep it, not a slice of it.
    const NotchEnvironment env = stores->environment();
    const QDir dir(folder.path);
    for (const WidgetDefinition& definition : WidgetRegistry::definitions()) {
        for (WidgetSize size : definition.metadata.allowedSizes) {
            const QString name = definition.metadata.kind + QLatin1Char('_') + toString(size);
            const QImage image = renderTile(definition, size, env);
            if (image.isNull()) {
                writeLine(err, QStringLiteral("no image for %1 %2").arg(definition.metadata.kind, toString(size)));
                continue;
            }
            QByteArray png;
            png.reserve(image.sizeInBytes() / 4);
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            // Quick compression: the files are looked at and thrown away, and the default level
            // costs more than drawing the tile.
            QImageWriter writer(&buffer, "PNG");
            writer.setCompression(kPngCompression);
            if (!writer.write(image) || png.isEmpty())
                continue;
            const QString path = dir.filePath(name + QStringLiteral(".png"));
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(png) != png.size()
                || !file.flush()) {
                result.error = QStringLiteral("Could not write \"%1\": %2").arg(path, file.errorString());
                return result;
            }
            file.close();
            ++result.tiles;
        }
    }
    result.ok = true;
    return result;
}

int WidgetRenderHarness::report(const Result& result, const OutputFolder& folder, std::FILE* out, std::FILE* err)
{
    if (!result.ok) {
        writeLine(err, QStringLiteral("RENDER_FAIL ") + result.error);
        return 1;
    }
    writeLine(out, QStringLiteral("rendered %1 tiles").arg(result.tiles));
    writeLine(out, QStringLiteral("RENDER_OK ") + folder.path);
    return 0;
}

bool WidgetRenderHarness::runIfRequested(int argc, char** argv, const Environment& environment)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const int index = flagIndex(arguments);
    if (index < 0)
        return false;

    // Rendering needs no screen: it always runs on the offscreen platform, so a display that is
    // set but does not answer cannot stop it.
    ProcessVariables::set("QT_QPA_PLATFORM", "offscreen");
    FontFormats::leaveOutWebFonts();
    static int appArgc = argc;
    // Lives until the process ends; like every object of the render it is never destroyed.
    auto* app = new QApplication(appArgc, argv);
    Q_UNUSED(app);
    QApplication::setApplicationName(QStringLiteral("Ridgelark"));
    QApplication::setOrganizationDomain(QStringLiteral("ridgelark.org"));

    const OutputFolder folder = outputDir(arguments, index, environment.temporaryFolder());
    const Result result = render(folder, environment, stderr);
    const int status = report(result, folder, stdout, stderr);
    // End here, without destructors of live Qt objects and threads, so a finished render cannot
    // turn into a crash on the way out.
    ProcessEnd::endNow(status);
}
