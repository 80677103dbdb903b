/*
 * Tests two audio tiles: a visualizer whose bars come from a shared level store, and a sound meter
 * that makes up its levels from random draws. A fake input counts how often the store starts it,
 * and a scripted random source makes the meter's steps exact. Tiles built with a placed instance
 * react to showing and clicking, while those built without one are previews and must start
 * nothing. Clicks go to the tap areas a tile reports, which the tests read after rendering it.
 */
#include "Platform/Files/UserDefaults.h"
#include "Services/Media/AudioLevelStore.h"
#include "Widgets/Media/AudioVisualizerWidget.h"
#include "Widgets/Grid/GridMetrics.h"
#include "Widgets/Media/MediaContext.h"
#include "Widgets/Media/SoundMeterWidget.h"
#include "Widgets/Grid/WidgetRegistry.h"
#include "support/AudioFakes.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QUuid>
#include <cmath>
#include <deque>
#include <gtest/gtest.h>

namespace {

// Each call makes a new id, so two tiles of the same kind count as separate placements. Passing
// std::nullopt in its place is what makes a view a preview.
WidgetInstance placed(const char* kind, WidgetSize size)
{
    WidgetInstance i;
    i.id = QUuid::createUuid();
    i.kind = QString::fromLatin1(kind);
    i.size = size;
    return i;
}

// Sends a press with no release, so the tiles have to act on the press. sendEvent delivers before
// it returns, and the effect can be checked on the next line.
void click(QWidget& w, QPointF at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, w.mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &press);
}

// Draws each value in turn, then the midpoint of the range when the script is used up.
SoundMeterModel::Random scripted(std::deque<double> values)
{
    // The queue is shared, so copies of the returned function continue one script instead of each
    // replaying it from the start.
    auto queue = std::make_shared<std::deque<double>>(std::move(values));
    return [queue](double low, double high) {
        if (queue->empty())
            return (low + high) / 2;
        // Scripted values are returned without regard to low and high, so the script has to match
        // the model's order of draws exactly.
        const double v = queue->front();
        queue->pop_front();
        return v;
    };
}

// The store is built from defaults and input, so both must stay declared above it. env() hands out
// pointers into this object, which therefore has to outlive the tiles made from it.
struct AudioEnvironment {
    ScopedDefaults defaults;
    std::shared_ptr<FakeAudioInput> input = std::make_shared<FakeAudioInput>();
    AudioLevelStore store{defaults.defaults(), input};
    MediaContext mediaStores;
    TileContext env()
    {
        TileContext e;
        mediaStores.audioLevels = &store;
        e.media = &mediaStores;
        return e;
    }
};

} // namespace

TEST(AudioTilesTest, RegistryRows)
{
    const struct {
        const char* kind;
        const char* name;
        std::vector<WidgetSize> sizes;
    } rows[] = {
        {"audio", "Audio Visualizer", {WidgetSize::wide, WidgetSize::large}},
        {"sound_meter", "Sound Meter", {WidgetSize::small, WidgetSize::wide, WidgetSize::large}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.kind);
        const WidgetDefinition* d = WidgetRegistry::definition(QString::fromLatin1(row.kind));
        ASSERT_TRUE(d);
        EXPECT_EQ(d->metadata.displayName, QLatin1String(row.name));
        // Vector equality also compares the order of the sizes.
        EXPECT_EQ(d->metadata.allowedSizes, row.sizes);
        EXPECT_EQ(d->metadata.defaultSize, WidgetSize::wide);
        EXPECT_EQ(d->metadata.permissions, std::vector<WidgetPermission>{WidgetPermission::microphone});
        EXPECT_TRUE(d->metadata.refresh.isNever());
        EXPECT_FALSE(d->hasSettingsView());
    }
}

TEST(AudioTilesTest, VisualizerBarsShareTheRowAndGrowFromTheMiddleLine)
{
    QList<double> levels(14, 0.0);
    levels[3] = 1.0;
    levels[13] = 0.5;
    for (const QSizeF size : {QSizeF(156, 58), QSizeF(156, 144)}) {
        SCOPED_TRACE(size.height());
        const auto bars = AudioVisualizerView::barRects(levels, size);
        ASSERT_EQ(bars.size(), 14);
        // Fourteen bars have 13 gaps of 3 between them: (156 - 39) / 14 is about 8.36 per bar, so
        // the last bar ends exactly at 156.
        const double width = (156 - 13 * 3) / 14.0;
        for (int i = 0; i < 14; ++i) {
            EXPECT_NEAR(bars[i].width(), width, 1e-9);
            EXPECT_NEAR(bars[i].left(), i * (width + 3), 1e-9);
            EXPECT_NEAR(bars[i].center().y(), size.height() / 2, 1e-9);
        }
        EXPECT_DOUBLE_EQ(bars[0].height(), 3);            // silence: the 3-point floor
        EXPECT_DOUBLE_EQ(bars[3].height(), size.height()); // full level: the whole height
        // Height is proportional to the level above the floor: 0.5 gives 29 of 58 and 72 of 144.
        EXPECT_DOUBLE_EQ(bars[13].height(), size.height() / 2);
        EXPECT_NEAR(bars[13].right(), 156, 1e-9);
    }
}

TEST(AudioTilesTest, VisualizerTilesAreClientsWhileShownAndPreviewsNever)
{
    AudioEnvironment a;
    // With consent already stored, a placed tile starts the store as soon as it is shown, without
    // a click.
    a.defaults.defaults().setBool(AudioLevelStore::kConsentKey, true);
    {
        AudioVisualizerView preview(a.env(), WidgetSize::wide, std::nullopt);
        preview.resize(156, 58);
        preview.show();
        EXPECT_EQ(a.input->starts, 0);
        click(preview, QPointF(78, 40));
        EXPECT_EQ(a.input->starts, 0);
    }

    auto first = std::make_unique<AudioVisualizerView>(a.env(), WidgetSize::wide, placed("audio", WidgetSize::wide));
    auto second = std::make_unique<AudioVisualizerView>(a.env(), WidgetSize::large, placed("audio", WidgetSize::large));
    first->show();
    second->show();
    EXPECT_TRUE(a.store.running());
    // The second tile joins the running store, so the input is not started again.
    EXPECT_EQ(a.input->starts, 1);
    first->hide();
    // One tile is still shown, and the store stops only when the last client leaves.
    EXPECT_TRUE(a.store.running());
    second.reset(); // destroyed while shown
    EXPECT_FALSE(a.store.running());
    first->show();
    EXPECT_TRUE(a.store.running());
    first.reset();
    EXPECT_FALSE(a.store.running());
    EXPECT_EQ(a.store.clientCount(), 0);
}

TEST(AudioTilesTest, VisualizerButtonAsksAndStartsThenBarsReplaceIt)
{
    AudioEnvironment a;
    AudioVisualizerView tile(a.env(), WidgetSize::wide, placed("audio", WidgetSize::wide));
    tile.resize(156, 58);
    tile.show();
    // Being shown is not enough without stored consent; the click below both records it and starts
    // the store.
    EXPECT_FALSE(a.store.running());
    QImage image(tile.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    tile.render(&image);
    ASSERT_EQ(tile.taps().count(), 1);
    click(tile, tile.taps().rect(0).center());
    EXPECT_TRUE(a.store.running());
    EXPECT_TRUE(a.defaults.defaults().boolForKey(AudioLevelStore::kConsentKey));
    tile.render(&image);
    EXPECT_EQ(tile.taps().count(), 0); // bars, no button
}

TEST(AudioTilesTest, SoundMeterStepFollowsTheSineNoiseAndSpikes)
{
    // Per bar: noise, then the spike chance, then (only above 0.92) the spike; then the dB jitter.
    std::deque<double> script;
    for (int i = 0; i < 16; ++i) {
        script.push_back(i == 0 ? 0.12 : 0.0);
        script.push_back(i == 5 ? 0.95 : 0.5);
        if (i == 5)
            script.push_back(0.6);
    }
    // Closes the first step: 16 noise draws, 16 spike chances, one spike and this jitter make 34
    // values. One too many or too few would shift every later draw.
    script.push_back(1.5);
    // A quieter second step: the peak falls by 0.003 only.
    for (int i = 0; i < 16; ++i) {
        script.push_back(-0.12);
        script.push_back(0.0);
    }
    script.push_back(-2);
    SoundMeterModel m(scripted(script));
    m.startListening();
    m.updateSimulatedLevels();
    EXPECT_DOUBLE_EQ(m.barPhase(), 0.15);
    double sum = 0;
    for (int i = 0; i < 16; ++i) {
        // The step advances the phase to 0.15 before the bars are computed. Bar 0 comes to 0.15 +
        // 0.2 * sin(0.15) + 0.12, about 0.30, and bar 5 with its spike to about 0.92.
        double expected = 0.15 + 0.2 * std::sin(0.15 + 0.4 * i) + (i == 0 ? 0.12 : 0.0) + (i == 5 ? 0.6 : 0.0);
        // The lower limit matters here: bar 11 would be about -0.05 and is raised to 0.04.
        expected = std::clamp(expected, 0.04, 1.0);
        EXPECT_NEAR(m.levels()[i], expected, 1e-12) << i;
        sum += expected;
    }
    // The mean level 0 to 1 maps to -60 to 0 dB, then the jitter is added: a mean of 0.2 would
    // give -48 + 1.5 = -46.5.
    EXPECT_NEAR(m.currentDB(), sum / 16 * 60 - 60 + 1.5, 1e-9);
    const double peak = m.peakLevel();
    // The peak is taken from the decibel figure, jitter included, and not from the highest bar.
    EXPECT_NEAR(peak, (m.currentDB() + 60) / 60, 1e-12);

    m.updateSimulatedLevels();
    // The phase is now 0.3, so bar 0 is about 0.09 and stays above the floor.
    EXPECT_NEAR(m.levels()[0], std::max(0.04, 0.15 + 0.2 * std::sin(0.3) - 0.12), 1e-12);
    EXPECT_LT((m.currentDB() + 60) / 60, peak);
    EXPECT_NEAR(m.peakLevel(), peak - 0.003, 1e-12);
    // Starting again clears the peak; the levels stay until the next step.
    const QList<double> held = m.levels();
    m.startListening();
    EXPECT_EQ(m.peakLevel(), 0);
    EXPECT_EQ(m.levels(), held);
}

TEST(AudioTilesTest, SoundMeterStaysInItsRanges)
{
    SoundMeterModel m; // its own generator
    m.startListening();
    double previousPeak = 0;
    for (int step = 0; step < 2000; ++step) {
        m.updateSimulatedLevels();
        for (double l : m.levels())
            ASSERT_TRUE(l >= 0.04 && l <= 1.0) << l;
        // With all bars at the 0.04 floor the figure is 0.04 * 60 - 60 = -57.6, less 2 dB of
        // jitter. The upper limit is 0 dB plus the same 2.
        ASSERT_GE(m.currentDB(), -59.6 - 1e-9);
        ASSERT_LE(m.currentDB(), 2.0 + 1e-9);
        // The peak may jump up by any amount but falls by at most 0.003 a step; 1e-12 allows for
        // rounding.
        ASSERT_TRUE(m.peakLevel() >= previousPeak - 0.003 - 1e-12);
        previousPeak = m.peakLevel();
    }
    m.stopListening();
    // The resting level 0.05 lies above the floor used while listening. The -60 dB below is a
    // resting value of its own, since a mean of 0.05 would give -57.
    EXPECT_EQ(m.levels(), QList<double>(16, 0.05));
    EXPECT_EQ(m.currentDB(), -60);
    EXPECT_EQ(m.peakLevel(), 0);
    EXPECT_EQ(m.dbText(), "--");
}

TEST(AudioTilesTest, SoundMeterFigureLabelAndColour)
{
    const QColor green = SoundMeterModel::meterGreen(), red(255, 59, 48), orange(255, 149, 0), yellow(255, 204, 0);
    const struct {
        double db;
        const char* text;
        const char* label;
        QColor color;
    } rows[] = {
        {-60, "-60", "Quiet", green},  {-61, "-61", "Quiet", green},     {-48.4, "-48", "Quiet", green},
        {-39, "-39", "Quiet", green},  {-38.9, "-39", "Moderate", yellow}, {-30, "-30", "Moderate", yellow},
        {-24, "-24", "Moderate", yellow}, {-23.9, "-24", "Loud", orange}, {-12, "-12", "Loud", orange},
        {-11.5, "-12", "Very Loud", red}, {0, "0", "Very Loud", red},   {2, "2", "Very Loud", red},
    };
    // The limits -39, -24 and -12 belong to the quieter band. Label and colour follow the
    // unrounded value, so -38.9 reads "-39" yet is Moderate, while -39 itself is Quiet.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.db);
        EXPECT_EQ(SoundMeterModel::noiseLabel(row.db), QLatin1String(row.label));
        EXPECT_EQ(SoundMeterModel::noiseColor(row.db), row.color);
        EXPECT_EQ(QString::asprintf("%.0f", row.db), QLatin1String(row.text));
    }
    SoundMeterModel m(scripted({}));
    EXPECT_EQ(m.dbText(), "--");
    EXPECT_EQ(m.noiseLabel(), "Quiet");
    m.startListening();
    m.updateSimulatedLevels(); // every draw the midpoint: no noise, no spike, no jitter
    EXPECT_EQ(m.dbText(), QString::asprintf("%.0f", m.currentDB()));
}

TEST(AudioTilesTest, SoundMeterRunsOnlyWhileAPlacedTileIsShown)
{
    // An empty context is enough, because the meter needs no level store.
    const TileContext env;
    for (WidgetSize size : {WidgetSize::small, WidgetSize::wide, WidgetSize::large, WidgetSize::huge}) {
        SCOPED_TRACE(int(size));
        SoundMeterView preview(env, size, std::nullopt);
        preview.resize(GridMetrics::tileSize(size).toSize());
        preview.show();
        QImage image(preview.size(), QImage::Format_ARGB32_Premultiplied);
        preview.render(&image);
        ASSERT_GE(preview.taps().count(), 1);
        // The last tap area is the one that starts and stops the meter, whatever other areas a
        // size may have.
        click(preview, preview.taps().rect(preview.taps().count() - 1).center());
        EXPECT_FALSE(preview.isGenerating());

        SoundMeterView tile(env, size, placed("sound_meter", size), nullptr, scripted({}));
        tile.resize(GridMetrics::tileSize(size).toSize());
        tile.show();
        tile.render(&image);
        click(tile, tile.taps().rect(tile.taps().count() - 1).center());
        EXPECT_TRUE(tile.isGenerating());
        EXPECT_TRUE(tile.model().isListening());
        // Hiding ends listening as well as generating, so the figure goes back to dashes.
        tile.hide();
        EXPECT_FALSE(tile.isGenerating());
        EXPECT_EQ(tile.model().dbText(), "--");
        tile.show();
        tile.render(&image);
        // Showing the tile again does not resume it by itself: this click has to start it, and
        // would have stopped a meter already running.
        click(tile, tile.taps().rect(tile.taps().count() - 1).center());
        EXPECT_TRUE(tile.isGenerating());
        tile.toggle();
        EXPECT_FALSE(tile.isGenerating());
    }
}
