/*
 * Fabricates a decibel reading and sixteen bar levels, and paints them in one of three layouts.
 * Each timer tick runs one model step and then asks for a repaint, and the paint methods read
 * bars, colour and peak through shownLevel, shownDB and shownPeak. After a stop these blend a
 * snapshot of the last values into the rest values until the fade is over. Painting also registers
 * the tap areas, so a press is matched against the layout last drawn. Both toggle and disappeared
 * end a run through stop, which must copy the model's values before resetting them.
 */
#include "Widgets/Media/SoundMeterWidget.h"

#include "Platform/Core/SecureRandom.h"
#include "Theme/Fonts.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/TileText.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <random>

// ----------------------------------------------------------------------------------------------
// Model

SoundMeterModel::SoundMeterModel(Random random)
    : random_(random ? std::move(random) : seededFrom(nullptr)), levels_(kBarCount, kRestLevel)
{
}

// The engine sits behind a shared_ptr because std::function copies its callable: copies of the
// returned generator draw on one sequence instead of each replaying its own. A default-constructed
// mt19937_64 has the standard's fixed seed, so without a source the numbers are the same in every
// run.
SoundMeterModel::Random SoundMeterModel::seededFrom(RandomSource* source)
{
    auto engine = source ? std::make_shared<std::mt19937_64>(source->word()) : std::make_shared<std::mt19937_64>();
    return [engine](double low, double high) {
        // Closed range: the upper end is reachable (nextafter past it).
        std::uniform_real_distribution<double> d(low, std::nextafter(high, high + 1));
        // Rounding inside the distribution can yield its upper bound, which lies one step past
        // `high`; the min cuts that off.
        return std::min(d(*engine), high);
    };
}

// Levels and decibels keep their rest values until the first step. barPhase_ is not reset, so a
// second run takes up the wave where the last one left it.
void SoundMeterModel::startListening()
{
    isListening_ = true;
    peakLevel_ = 0;
}

// Puts the values at rest at once. The easing seen on screen belongs to the view, which has to
// read the old values before this call.
void SoundMeterModel::stopListening()
{
    isListening_ = false;
    levels_ = QList<double>(kBarCount, kRestLevel);
    currentDB_ = kRestDB;
    peakLevel_ = 0;
}

void SoundMeterModel::updateSimulatedLevels()
{
    // A full turn of the wave takes about 42 steps (2π / 0.15), or 3.4 s at 80 ms a step.
    barPhase_ += kPhaseStep;
    QList<double> next;
    next.reserve(kBarCount);
    for (int i = 0; i < kBarCount; ++i) {
        // Neighbouring bars are 0.4 rad apart, so the row of 16 spans 6 rad, just under one whole
        // wave.
        const double s = std::sin(barPhase_ + 0.4 * i);
        // The order of draws matters to a scripted random source: noise and `r` for each bar, a
        // third draw only when `r` is above 0.92, and one more for the decibels after the loop.
        const double noise = random_(-0.12, 0.12);
        const double r = random_(0, 1);
        const double spike = r > 0.92 ? random_(0.3, 0.6) : 0.0;
        // Without a spike the sum lies between -0.17 and 0.47, and with one it can reach 1.07, so
        // both ends of the clamp are needed.
        next.append(std::clamp(0.15 + 0.2 * s + noise + spike, 0.04, 1.0));
    }
    levels_ = next;
    double sum = 0;
    for (double l : levels_)
        sum += l;
    const double mean = sum / kBarCount;
    // Maps a mean of 0…1 onto -60…0 dB: a mean of 0.15 gives -51 before the jitter. The jitter can
    // carry the figure up to 2 dB above zero, which normalizedLevel limits.
    currentDB_ = mean * 60 - 60 + random_(-2, 2);
    const double n = normalizedLevel();
    // The peak jumps up at once but sinks by 0.003 a step, so a peak of 0.3 needs about 100 steps,
    // or 8 s, to reach zero.
    if (peakLevel_ < n)
        peakLevel_ = n;
    else
        peakLevel_ = std::max(peakLevel_ - kPeakFall, 0.0);
}

QString SoundMeterModel::dbText() const
{
    if (!isListening_)
        return QStringLiteral("--");
    // As "%.0f" prints it: rounded half away from zero, "-0" for a value just below zero.
    return QString::asprintf("%.0f", currentDB_);
}

double SoundMeterModel::normalizedLevel() const
{
    const double n = (currentDB_ + 60) / 60;
    // NaN is tested first because its comparisons are all false, so the clamp could not bring it
    // into range.
    return std::isnan(n) ? 0.0 : std::clamp(n, 0.0, 1.0);
}

QColor SoundMeterModel::meterGreen()
{
    return QColor::fromHsvF(0.35f, 0.7f, 0.8f);
}

// The limits fall at -39, -24 and -12 dB and are exclusive: -30 dB gives n = 0.5 and yellow, while
// exactly -12 is still orange. The first two tests settle figures outside the scale.
QColor SoundMeterModel::noiseColor(double db)
{
    const double n = (db + 60) / 60;
    if (n >= 1)
        return QColor(255, 59, 48); // red
    if (n < 0)
        return meterGreen();
    if (n > 0.8)
        return QColor(255, 59, 48); // red
    if (n > 0.6)
        return QColor(255, 149, 0); // orange
    if (n > 0.35)
        return QColor(255, 204, 0); // yellow
    return meterGreen();
}

// Uses the same limits as noiseColor, so change both together or the word and the colour of one
// figure will disagree. During a fade they may differ anyway: the view colours by shownDB but
// takes the label from the model, which is already at rest.
QString SoundMeterModel::noiseLabel(double db)
{
    const double n = (db + 60) / 60;
    if (n >= 1)
        return QStringLiteral("Very Loud");
    if (n < 0)
        return QStringLiteral("Quiet");
    if (n > 0.8)
        return QStringLiteral("Very Loud");
    if (n > 0.6)
        return QStringLiteral("Loud");
    if (n > 0.35)
        return QStringLiteral("Moderate");
    return QStringLiteral("Quiet");
}

// These limits are for a single bar and differ from those of noiseColor. As a generated bar
// without a spike stays at or below 0.47, orange and red appear only on spikes.
QColor SoundMeterModel::barColor(double level)
{
    if (level > 0.85)
        return QColor(255, 59, 48); // red
    if (level > 0.65)
        return QColor(255, 149, 0);
    if (level > 0.4)
        return QColor(255, 204, 0);
    return meterGreen();
}

// ----------------------------------------------------------------------------------------------
// Descriptor

WidgetMetadata SoundMeterWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("sound_meter");
    m.displayName = QStringLiteral("Sound Meter");
    m.symbol = sym("waveform");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::wide;
    // The motion comes from the view's own timer, so the tile asks for no periodic refresh.
    m.refresh = RefreshCadence::never();
    m.permissions = {WidgetPermission::microphone};
    m.hasSettings = false;
    return m;
}

WidgetDefinition SoundMeterWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<SoundMeterView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

namespace {
// The same red as kRed at 70 percent opacity: 0.231 and 0.188 of 255 come to 59 and 48.
const QColor kStopRed = QColor::fromRgbF(1.0f, 0.231f, 0.188f, 0.7f);
const QColor kRed = QColor(255, 59, 48);
} // namespace

// A generator passed in takes precedence over one seeded from the tile's context. The timer is
// only set up here; toggle starts it, so a new tile is at rest.
SoundMeterView::SoundMeterView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                               QWidget* parent, SoundMeterModel::Random random)
    : TileView(env, size, std::move(instance), parent),
      model_(random ? std::move(random) : SoundMeterModel::seededFrom(env.random))
{
    timer_.setInterval(SoundMeterModel::kStepMilliseconds);
    connect(&timer_, &QTimer::timeout, this, [this] {
        model_.updateSimulatedLevels();
        update();
    });
}

SoundMeterView::~SoundMeterView()
{
    // Stops the timer directly, because stop() could begin a fade on a view that is being torn
    // down.
    timer_.stop();
}

void SoundMeterView::toggle()
{
    if (isPreview())
        return;
    if (model_.isListening()) {
        stop();
        return;
    }
    // A restart may come within the 0.3 s fade. The animation has to end first, since a later
    // callback would lower fade_ again and mix the old snapshot into the live levels.
    fadeMotion_.stop();
    fade_ = 1;
    model_.startListening();
    timer_.start();
    update();
}

void SoundMeterView::stop()
{
    timer_.stop();
    // The snapshot must come before stopListening, which overwrites all three values; taken
    // afterwards, the fade would run from rest to rest.
    fadeLevels_ = model_.levels();
    fadeDB_ = model_.currentDB();
    fadePeak_ = model_.peakLevel();
    model_.stopListening();
    // A shown meter eases back to rest; a hidden one is there at once.
    if (isVisible()) {
        // Set before the animation starts, so that a paint ahead of the first callback shows the
        // snapshot and not a flash of the rest values.
        fade_ = 0;
        fadeMotion_.easeOut(0, 1, 0.3, [this](double k) {
            fade_ = k;
            update();
        });
    } else {
        fadeMotion_.stop();
        fade_ = 1;
    }
    update();
}

// Linear blend from snapshot to model: a bar stopped at 0.45 with fade_ at 0.5 is drawn at 0.25,
// halfway to 0.05. The size checks cover a snapshot that is still empty and an index beyond the
// levels.
double SoundMeterView::shownLevel(int i) const
{
    const double now = i < model_.levels().size() ? model_.levels()[i] : SoundMeterModel::kRestLevel;
    if (fade_ >= 1 || i >= fadeLevels_.size())
        return now;
    return fadeLevels_[i] + (now - fadeLevels_[i]) * fade_;
}

// A stop at -20 dB shows -30 once fade_ is 0.25. Only colours and the level bar use this; the
// printed figure turns to "--" at once.
double SoundMeterView::shownDB() const
{
    return fade_ >= 1 ? model_.currentDB() : fadeDB_ + (model_.currentDB() - fadeDB_) * fade_;
}

double SoundMeterView::shownPeak() const
{
    return fade_ >= 1 ? model_.peakLevel() : fadePeak_ + (model_.peakLevel() - fadePeak_) * fade_;
}

void SoundMeterView::disappeared()
{
    // Without this test, hiding a tile that is already fading would replace its snapshot with rest
    // values.
    if (model_.isListening())
        stop();
}

void SoundMeterView::mousePressEvent(QMouseEvent* event)
{
    // A press in a preview, or one that hits no registered area, goes on to the base class.
    if (!isPreview() && taps_.tap(event->position()))
        event->accept();
    else
        TileView::mousePressEvent(event);
}

void SoundMeterView::paintBars(QPainter& p, double left, double bottom, int count, double barWidth, double spacing,
                               double height) const
{
    // Two passes, because the common middle line depends on the tallest bar and so must be known
    // before the first bar is drawn.
    QList<double> heights;
    double tallest = 0;
    for (int i = 0; i < count; ++i) {
        const double level = shownLevel(i);
        // At least 3 high, so quiet bars stay visible: a rest level of 0.05 in a height of 28
        // would give only 1.4.
        heights.append(std::max(height * level, 3.0));
        tallest = std::max(tallest, heights.last());
    }
    // The tallest bar stands on `bottom` and the others centre on it. With a tallest bar of 15 the
    // middle line is 7.5 above the bottom, so the line moves with the loudest bar.
    const double middle = bottom - tallest / 2;
    p.setPen(Qt::NoPen);
    for (int i = 0; i < count; ++i) {
        const double level = shownLevel(i);
        p.setBrush(SoundMeterModel::barColor(level));
        const QRectF bar(left + i * (barWidth + spacing), middle - heights[i] / 2, barWidth, heights[i]);
        // The vertical radius is held to half the bar's height: a bar 4 wide and 3 high gets radii
        // of 2 and 1.5.
        p.drawRoundedRect(bar, barWidth / 2, std::min(barWidth / 2, heights[i] / 2));
    }
}

void SoundMeterView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The areas are registered anew by each paint; without clearing they would pile up, and those
    // of an earlier layout would still respond.
    taps_.clear();
    const QRectF r = QRectF(rect());
    switch (tileSize()) {
    case WidgetSize::small: paintSmall(p, r); break;
    case WidgetSize::wide: paintWide(p, r); break;
    default: paintLarge(p, r); break;
    }
}

void SoundMeterView::paintSmall(QPainter& p, const QRectF& r)
{
    // Eight bars and seven gaps make 38. Only the first 8 of the 16 levels are shown here.
    const double barsWidth = 8 * 3 + 7 * 2, textHeight = 12;
    const double top = r.center().y() - (28 + 4 + textHeight) / 2;
    paintBars(p, r.center().x() - barsWidth / 2, top + 28, 8, 3, 2, 28);
    TileText::drawLine(p, QRectF(r.left(), top + 28 + 4, r.width(), textHeight), model_.dbText(),
                       TileText::font(9, QFont::Bold, Fonts::Design::monospaced), SoundMeterModel::noiseColor(shownDB()), Qt::AlignCenter);
    // There is no button at this size, so the whole tile takes the tap.
    taps_.add(r, [this] { toggle(); });
}

void SoundMeterView::paintWide(QPainter& p, const QRectF& r)
{
    const Theme& t = theme();
    const QRectF row = r.adjusted(8, 0, -8, 0);
    double x = row.left();
    paintBars(p, x, r.center().y() + 15, 12, 3, 2, 30);
    // Twelve bars with their gaps fill 58 of the 60 reserved; the text starts 10 further on.
    x += 60 + 10;
    const QRectF button(row.right() - 22, r.center().y() - 11, 22, 22);
    // On a narrow tile the button could reach into the text column, and the max keeps the width
    // from going negative.
    const double textWidth = std::max(0.0, button.left() - 10 - x);
    // Figure and label form one block of 34 about the centre: 20 for the figure, a gap of 2 and 12
    // for the label.
    TileText::drawLine(p, QRectF(x, r.center().y() - 17, textWidth, 20), model_.dbText(),
                       TileText::font(16, QFont::Bold, Fonts::Design::monospaced), SoundMeterModel::noiseColor(shownDB()),
                       Qt::AlignLeft | Qt::AlignVCenter, 0.7);
    TileText::drawLine(p, QRectF(x, r.center().y() + 5, textWidth, 12), model_.noiseLabel(),
                       TileText::font(9, QFont::DemiBold, Fonts::Design::rounded), t.textSecondary.color(),
                       Qt::AlignLeft | Qt::AlignVCenter, 0.7);
    const bool on = model_.isListening();
    p.setPen(Qt::NoPen);
    p.setBrush(on ? kStopRed : t.accent.color());
    p.drawEllipse(button);
    Symbols::paint(p, button, on ? sym("stop.fill") : sym("mic.fill"), Qt::white, 10);
    taps_.add(button, [this] { toggle(); });
}

void SoundMeterView::paintLarge(QPainter& p, const QRectF& r)
{
    const Theme& t = theme();
    const bool on = model_.isListening();
    const double header = 14, bars = 44, readout = 24, level = 5, buttonHeight = 19, gap = 6;
    // Comes to 130 with the four gaps. On a tile lower than 134 the content starts 2 below the top
    // edge instead of being centred, and runs out towards the bottom.
    const double content = header + bars + readout + level + buttonHeight + 4 * gap;
    double y = std::max(r.top() + 2, r.center().y() - content / 2);
    const double w = r.width();

    // Header: symbol, title, and the red recording dot while running.
    Symbols::paint(p, QRectF(r.left(), y, 12, header), sym("waveform"), t.accent.color(), 10);
    TileText::drawLine(p, QRectF(r.left() + 16, y, w - 30, header), QStringLiteral("Sound Meter"),
                       TileText::font(11, QFont::Bold, Fonts::Design::rounded), t.textPrimary.color(),
                       Qt::AlignLeft | Qt::AlignVCenter, 0.7);
    if (on) {
        p.setPen(Qt::NoPen);
        p.setBrush(kRed);
        p.drawEllipse(QRectF(r.right() - 6, y + header / 2 - 3, 6, 6));
    }
    y += header + gap;

    const double barsWidth = 16 * 4 + 15 * 2.5;
    paintBars(p, r.center().x() - barsWidth / 2, y + bars, 16, 4, 2.5, bars);
    y += bars + gap;

    // Readout: figure, "dB", and the noise label on its tinted capsule.
    const QColor noise = SoundMeterModel::noiseColor(shownDB());
    const QFont figureFont = TileText::font(20, QFont::Bold, Fonts::Design::monospaced);
    const QString figure = model_.dbText();
    // Measured on every paint because "dB" follows directly after the figure, whose width changes
    // with its digits.
    const double figureWidth = QFontMetricsF(figureFont).horizontalAdvance(figure) + 1;
    TileText::drawLine(p, QRectF(r.left(), y, figureWidth, readout), figure, figureFont, noise,
                       Qt::AlignLeft | Qt::AlignVCenter);
    TileText::drawLine(p, QRectF(r.left() + figureWidth + 3, y + 4, 20, readout - 4), QStringLiteral("dB"),
                       TileText::font(10, QFont::Medium), t.textSecondary.color(), Qt::AlignLeft | Qt::AlignVCenter);
    const QFont labelFont = TileText::font(10, QFont::DemiBold, Fonts::Design::rounded);
    const QString label = model_.noiseLabel();
    const double labelWidth = QFontMetricsF(labelFont).horizontalAdvance(label) + 16;
    const QRectF capsule(r.right() - labelWidth, y + readout / 2 - 9, labelWidth, 18);
    // A copy, so that lowering the alpha for the capsule leaves `noise` opaque for the label text.
    QColor tint = noise;
    tint.setAlphaF(0.15f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(capsule, 9, 9);
    TileText::drawLine(p, capsule, label, labelFont, noise, Qt::AlignCenter);
    y += readout + gap;

    // Level bar: track, gradient fill, peak marker.
    const QRectF track(r.left(), y, w, level);
    p.setBrush(t.textSecondary.color(0.12));
    p.drawRoundedRect(track, level / 2, level / 2);
    // The gradient spans the whole track and not just the filled part, so the colour at the fill's
    // tip tells the level; a longer fill uncovers more of it.
    QLinearGradient gradient(track.topLeft(), track.topRight());
    gradient.setColorAt(0, QColor(52, 199, 89));
    gradient.setColorAt(1.0 / 3, QColor(255, 204, 0));
    gradient.setColorAt(2.0 / 3, QColor(255, 149, 0));
    gradient.setColorAt(1, kRed);
    p.setBrush(gradient);
    // With a track of 150, -45 dB fills 37.5. The fill is at least 4 wide even at rest, and the
    // outer min keeps it inside a track narrower than that.
    p.drawRoundedRect(QRectF(track.left(), y, std::min(w, std::max(w * std::clamp((shownDB() + 60) / 60, 0.0, 1.0), 4.0)), level),
                      level / 2, level / 2);
    // The marker is 2 wide and centred on the peak. During a fade it slides left and vanishes at
    // 0.02, so none is drawn at rest.
    if (shownPeak() > 0.02) {
        p.setBrush(kRed);
        p.drawRect(QRectF(track.left() + w * shownPeak() - 1, y, 2, level));
    }
    y += level + gap;

    // The start/stop button.
    const QFont buttonFont = TileText::font(9, QFont::DemiBold);
    const QString text = on ? QStringLiteral("Stop") : QStringLiteral("Start");
    // Padding 12, symbol 10, gap 4, text, padding 12. The text therefore starts at 26 and has the
    // width less 38; change these numbers together.
    const double buttonWidth = 12 + 10 + 4 + QFontMetricsF(buttonFont).horizontalAdvance(text) + 12;
    const QRectF button(r.center().x() - buttonWidth / 2, y, buttonWidth, buttonHeight);
    p.setBrush(on ? kStopRed : t.accent.color());
    p.drawRoundedRect(button, buttonHeight / 2, buttonHeight / 2);
    Symbols::paint(p, QRectF(button.left() + 12, button.top(), 10, buttonHeight), on ? sym("stop.fill") : sym("mic.fill"),
                   Qt::white, 9);
    TileText::drawLine(p, QRectF(button.left() + 26, button.top(), buttonWidth - 38, buttonHeight), text, buttonFont,
                       Qt::white, Qt::AlignLeft | Qt::AlignVCenter);
    taps_.add(button, [this] { toggle(); });
}
