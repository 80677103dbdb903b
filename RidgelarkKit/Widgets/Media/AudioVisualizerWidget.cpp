/*
 * Draws live audio levels as bars, or a button that asks for the microphone while nothing is
 * measured. The view registers with the level store in appeared() and leaves it in disappeared()
 * or on destruction. Store signals drive the picture: new levels start a short motion that
 * rewrites the drawn levels step by step, and each step repaints. Painting also records the
 * button's tap area, which mouse presses are then tested against.
 */
#include "Widgets/Media/AudioVisualizerWidget.h"

#include "Services/Media/AudioLevelStore.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Media/MediaContext.h"
#include "Widgets/Kit/TileText.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

WidgetMetadata AudioVisualizerWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("audio");
    m.displayName = QStringLiteral("Audio Visualizer");
    m.symbol = sym("waveform");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::wide;
    // The view never turns ticking on; its repaints come from the store's signals.
    m.refresh = RefreshCadence::never();
    m.permissions = {WidgetPermission::microphone};
    m.hasSettings = false;
    return m;
}

WidgetDefinition AudioVisualizerWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<AudioVisualizerView>();
    return d;
}

AudioVisualizerView::AudioVisualizerView(const TileContext& env, WidgetSize size,
                                         std::optional<WidgetInstance> instance, QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    if (AudioLevelStore* store = mediaOf(env).audioLevels; store && !isPreview()) {
        // This shown_ holds the bar levels; the base class has a private flag of the same name
        // that is unrelated. A preview skips this block, so its list stays empty.
        shown_ = store->levels();
        connect(store, &AudioLevelStore::levelsChanged, this, &AudioVisualizerView::followLevels);
        connect(store, &AudioLevelStore::runningChanged, this, [this] {
            // The motion is stopped before the list is replaced: its steps index from_ and target_
            // by the size of shown_, so they must not run on a list of another length.
            barMotion_.stop();
            shown_ = mediaOf(this->env()).audioLevels->levels();
            update();
        });
    }
}

void AudioVisualizerView::followLevels()
{
    const QList<double>& next = mediaOf(env()).audioLevels->levels();
    // Each bar moves to its new height over 0.08 s (the time between two levels); a hidden tile
    // or a changed bar count takes the levels as they are.
    if (!isVisible() || shown_.size() != next.size()) {
        barMotion_.stop();
        shown_ = next;
        update();
        return;
    }
    if (next == shown_)
        return;
    // Starting from the heights now drawn, even halfway through a motion, lets the bars change
    // course without a jump.
    from_ = shown_;
    target_ = next;
    barMotion_.easeOut(0, 1, 0.08, [this](double k) {
        // `k` runs from 0 to 1: a bar going from 0.2 to 0.6 stands at 0.4 when k is 0.5.
        for (qsizetype i = 0; i < shown_.size(); ++i)
            shown_[i] = from_[i] + (target_[i] - from_[i]) * k;
        update();
    });
}

AudioVisualizerView::~AudioVisualizerView()
{
    // A tile is destroyed without being hidden first when the grid is rebuilt.
    if (client_ && mediaOf(env()).audioLevels)
        mediaOf(env()).audioLevels->stop(this);
}

void AudioVisualizerView::appeared()
{
    if (!mediaOf(env()).audioLevels)
        return;
    // Remembers that the store was asked to start for this tile. disappeared() clears it, so the
    // destructor does not stop the same client again.
    client_ = true;
    mediaOf(env()).audioLevels->startIfAuthorized(this);
}

void AudioVisualizerView::disappeared()
{
    if (!client_ || !mediaOf(env()).audioLevels)
        return;
    client_ = false;
    mediaOf(env()).audioLevels->stop(this);
}

bool AudioVisualizerView::measuring() const
{
    // A preview always shows the look at rest, whatever the store does for placed tiles.
    return !isPreview() && mediaOf(env()).audioLevels && mediaOf(env()).audioLevels->running();
}

QList<QRectF> AudioVisualizerView::barRects(const QList<double>& levels, const QSizeF& size)
{
    QList<QRectF> bars;
    const qsizetype n = levels.size();
    if (n == 0)
        return bars;
    // The gaps come off first and the bars share the rest: 14 bars in a width of 319 leave 319 −
    // 39 = 280, so each is 20 wide and they start 23 apart. Where the gaps alone fill the row, the
    // width is 0 rather than negative.
    const double width = std::max(0.0, (size.width() - double(n - 1) * kBarSpacing) / double(n));
    const double middle = size.height() / 2;
    for (qsizetype i = 0; i < n; ++i) {
        // NaN or an infinite level counts as silence and gets the minimum height.
        const double level = std::isfinite(levels[i]) ? levels[i] : 0.0;
        // The minimum is applied before the cap, so a bar never exceeds the tile, even one lower
        // than 3. At height 100, level 0.01 gives 3, level 0.5 gives 50 (from 25 to 75) and level
        // 1.4 gives 100.
        const double h = std::min(size.height(), std::max(level * size.height(), kMinimumBarHeight));
        bars.append(QRectF(double(i) * (width + kBarSpacing), middle - h / 2, width, h));
    }
    return bars;
}

void AudioVisualizerView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Tap areas belong to the picture being painted. With bars on show none is added again, so no
    // invisible button remains under them.
    taps_.clear();
    const Theme& t = theme();
    const QRectF r = QRectF(rect());

    if (measuring()) {
        p.setPen(Qt::NoPen);
        p.setBrush(t.accent.color());
        for (const QRectF& bar : barRects(shown_, r.size())) {
            // Half the shorter side rounds the ends fully: a bar 20 wide and 3 high gets a radius
            // of 1.5.
            const double radius = std::min(bar.width(), bar.height()) / 2;
            p.drawRoundedRect(bar.translated(r.topLeft()), radius, radius);
        }
        return;
    }

    // At rest: the symbol above the button, the pair centred in the tile.
    const QFont font = TileText::font(10, QFont::DemiBold);
    const QString label = QStringLiteral("Enable microphone");
    // The 18 leaves 9 on either side of the label.
    const double buttonWidth = QFontMetricsF(font).horizontalAdvance(label) + 18;
    const double buttonHeight = 20, symbolHeight = 20, gap = 6;
    // Symbol, gap and button are 46 high together, so the pair starts 23 above the centre.
    const double top = r.center().y() - (symbolHeight + gap + buttonHeight) / 2;
    Symbols::paint(p, QRectF(r.center().x() - 12, top, 24, symbolHeight), sym("waveform"), t.textSecondary.color(), 18);
    const QRectF button(r.center().x() - buttonWidth / 2, top + symbolHeight + gap, buttonWidth, buttonHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(t.accent.color());
    p.drawRoundedRect(button, 5, 5);
    TileText::drawLine(p, button, label, font, Qt::white, Qt::AlignCenter, 0.7);
    taps_.add(button, [this] {
        if (mediaOf(env()).audioLevels)
            mediaOf(env()).audioLevels->requestAndStart();
    });
}

void AudioVisualizerView::mousePressEvent(QMouseEvent* event)
{
    // The preview test comes first, so a press in the gallery never reaches the microphone
    // request. Presses that hit no tap area go on to the base class.
    if (!isPreview() && taps_.tap(event->position()))
        event->accept();
    else
        TileView::mousePressEvent(event);
}
