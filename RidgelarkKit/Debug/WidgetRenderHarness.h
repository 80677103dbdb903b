#pragma once
// `--render-widgets [folder]`: builds the program's stores as the notch controller does (without
// panel, status item or any wiring), renders every registered widget kind at every size it
// allows into "<kind>_<size>.png" (scale 2) and ends the process.
#include "Platform/Process/Environment.h"
#include "Widgets/Kit/TileContext.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <optional>

struct WidgetRenderHarness {
    static constexpr const char* kFlag = "--render-widgets";
    static constexpr const char* kDefaultFolderName = "ridgelark-widget-renders";
    static constexpr double kScale = 2.0;
    // Qt's scale for PNG (0 to 100): 12 is zlib's quickest level that still compresses.
    static constexpr int kPngCompression = 12;
    static constexpr double kMargin = 10;      // backdrop around the tile, points
    static constexpr double kPadding = 8;      // tile frame to content, points
    static constexpr double kCornerRadius = 22;

    // False when no argument is exactly "--render-widgets". Otherwise renders, writes the result
    // lines and ends the process (status 0 or 1) without running any destructor; never returns.
    // Without a DISPLAY the render runs on Qt's offscreen platform.
    static bool runIfRequested(int argc, char** argv, const Environment& environment);

    struct OutputFolder {
        QString path;           // absolute and clean
        bool isDefault = false; // the shared name under the temporary directory
        bool operator==(const OutputFolder&) const = default;
    };
    // The index of the first "--render-widgets", −1 when there is none.
    static int flagIndex(const QStringList& arguments);
    // The argument after the flag, whatever it is, resolved against the working directory; without
    // one, "ridgelark-widget-renders" in `temporaryFolder` (Environment::temporaryFolder()).
    static OutputFolder outputDir(const QStringList& arguments, int flagIndex, const QString& temporaryFolder);

    // The tile frame of a size in points: c × 74 + (c − 1) × 12 − 4 by r × 74 + (r − 1) × 12 − 4.
    static QSizeF tileFrame(WidgetSize size);
    // The image of a size in pixels: (frame + 2 × margin) × scale.
    static QSize imageSize(WidgetSize size);
    // The opaque colour around the tile.
    static QColor backdropColor();

    struct Result {
        bool ok = false;
        int tiles = 0;  // files written
        QString error;  // the failure's description when not ok
    };
    // Creates the folder (the default one must be a directory owned by this user), builds the
    // stores in the notch controller's order, renders and writes every tile. A tile without an
    // image is reported on `err` ("no image for <kind> <size>") and skipped; a failed write stops
    // at once. Needs a QApplication; never runs the event loop.
    static Result render(const OutputFolder& folder, const Environment& environment, std::FILE* err = stderr);
    // The result lines: "rendered N tiles" and "RENDER_OK <folder>" on `out`, or
    // "RENDER_FAIL <error>" on `err`. Returns the exit status.
    static int report(const Result& result, const OutputFolder& folder, std::FILE* out, std::FILE* err);

    // One tile image: backdrop, glass tile, the kind's view for `size` with a fresh unplaced
    // instance, clipped to the tile's rounded corners. Null when the kind builds no view.
    static QImage renderTile(const WidgetDefinition& definition, WidgetSize size, const TileContext& env);

private:
    static std::optional<QString> prepareFolder(const OutputFolder& folder);
};
