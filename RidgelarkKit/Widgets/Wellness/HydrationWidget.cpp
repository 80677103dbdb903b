/*
 * Counts glasses of water toward a daily goal and draws them as a glass that fills. The counter
 * holds the number, writes it to the user defaults once keepIn() has bound it, and starts over
 * when checkDayReset() finds a later day. Taps change the counter through regions registered while
 * painting, and the view then updates the wave and repaints. The wave's animation asks for
 * repaints of a narrow band only; paintEvent() serves those by redrawing just the glass, using the
 * frame and band remembered from earlier painting.
 */
#include "Widgets/Wellness/HydrationWidget.h"

#include "Platform/Time/Scheduler.h"
#include "Platform/Files/UserDefaults.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/TileBar.h"
#include "Widgets/Wellness/WellnessStateStore.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Wellness/WellnessContext.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

// ----------------------------------------------------------------------------------------------
// Counter

HydrationCounter::HydrationCounter(Scheduler& scheduler, Clock clock, std::function<void()> changed)
    : scheduler_(scheduler), clock_(std::move(clock)), changed_(std::move(changed))
{
    // Starts at today's midnight, so a day check later the same day leaves the count alone.
    lastReset_ = startOfToday();
}

HydrationCounter::~HydrationCounter() = default;

// A goal below 1 is treated as 1 to avoid dividing by zero, and the result is capped at 1. Three
// glasses of eight give 0.375.
double HydrationCounter::progress() const
{
    return std::min(double(glasses_) / double(std::max<qint64>(goal_, 1)), 1.0);
}

// Cut, not rounded: three of eight shows 37, and an almost full glass does not show 100.
int HydrationCounter::percent() const
{
    return int(std::trunc(progress() * 100));
}

// Returns false at the goal, with nothing saved and no pulse begun, so the caller can tell whether
// to animate. The callback does not run for the new count itself, only when the pulse ends, so the
// caller has to repaint.
bool HydrationCounter::addGlass()
{
    if (glasses_ >= goal_)
        return false;
    ++glasses_;
    save();
    pulse_ = true;
    // Each handle is kept because its work is still pending; the callback gives the owner a chance
    // to redraw without the pulse.
    pulseClears_.push_back(scheduler_.after(0.5, [this] {
        pulse_ = false;
        if (changed_)
            changed_();
    }));
    // The seventeenth handle drops the oldest eight and leaves nine, which bounds the list however
    // many glasses are added and removed.
    if (pulseClears_.size() > 16) // spent handles; the newest ones are still pending
        pulseClears_.erase(pulseClears_.begin(), pulseClears_.begin() + 8);
    return true;
}

// Stops at zero, where nothing is written either. As with adding, repainting is left to the
// caller.
void HydrationCounter::removeGlass()
{
    if (glasses_ >= 1) {
        --glasses_;
        save();
    }
}

// Only a later day clears the count, so a clock set back leaves it as it is. The reset date must
// change before save(), which writes it as the day of the count.
void HydrationCounter::checkDayReset()
{
    const QDateTime start = startOfToday();
    if (start > lastReset_) {
        glasses_ = 0;
        lastReset_ = start;
        save();
    }
}

// Loads the saved count and binds the counter to its storage. The defaults object is kept by
// pointer, so it must live as long as the counter can save.
void HydrationCounter::keepIn(UserDefaults& defaults, const QString& key)
{
    defaults_ = nullptr;
    const QVariantMap saved = defaults.dictionaryForKey(key);
    const QDateTime startOfDay = startOfToday();
    // A missing or unreadable day parses to an invalid date, which does not equal today's, so it
    // is handled like a count from another day.
    if (QDate::fromString(saved.value(QStringLiteral("day")).toString(), Qt::ISODate) == startOfDay.date()) {
        // Stored data may hold anything, so the number is forced into 0 to the goal: 12 saved with
        // a goal of 8 loads as 8, and NaN or infinity loads as 0.
        const double count = saved.value(QStringLiteral("glasses")).toDouble();
        glasses_ = std::isfinite(count) ? qint64(std::clamp(count, 0.0, double(goal_))) : 0;
        lastReset_ = startOfDay;
    } else {
        // The old count is dropped in memory only; the stored entry stays until the next change is
        // saved.
        glasses_ = 0;
    }
    defaults_ = &defaults;
    key_ = key;
}

// Does nothing until keepIn() has bound the storage. The day written is that of the last reset,
// not a fresh reading of the clock, so the count stays paired with the day it belongs to.
void HydrationCounter::save()
{
    if (!defaults_)
        return;
    defaults_->setDictionary(key_, {{QStringLiteral("day"), lastReset_.date().toString(Qt::ISODate)},
                                    {QStringLiteral("glasses"), double(glasses_)}});
}

QDateTime HydrationCounter::startOfToday() const
{
    // The clock gives local time: today is the date on it, from its zone's midnight.
    const QDateTime now = clock_();
    // Built from the date and zone, not by setting the time to 0:00, because daylight saving can
    // skip midnight in some zones; startOfDay() then gives the first moment that exists.
    return now.date().startOfDay(now.timeZone());
}

// Traces the water's surface from left to right at mid-height and closes it along the bottom. The
// factor of 4 pi puts two full waves across any width, and the offset shifts them sideways.
QList<QPointF> WaveShape::outline(const QSizeF& size, double offset, double amplitude)
{
    const double w = size.width(), h = size.height(), m = h / 2;
    QList<QPointF> points{{0, m}};
    const auto sample = [&](double x) { points.append({x, m + amplitude * std::sin(offset + (x / w) * M_PI * 4)}); };
    // Samples once per pixel and stops before the right edge: a width of 40 gives 0 to 39, and the
    // next step adds 40. A zero width takes no sample, so x / w never divides by zero.
    for (int x = 0; x < w; ++x)
        sample(x);
    if (w > 0 && w == std::floor(w))
        sample(w);
    points.append({w, h});
    points.append({0, h});
    return points;
}

QPainterPath WaveShape::path(const QSizeF& size, double offset, double amplitude)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(outline(size, offset, amplitude)));
    path.closeSubpath();
    return path;
}

// ----------------------------------------------------------------------------------------------
// Descriptor

WidgetMetadata HydrationWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("hydration");
    m.displayName = QStringLiteral("Hydration");
    m.symbol = sym("drop.fill");
    // The switch in paintEvent() handles three of these and lets large fall through to the code
    // after it; a new size would be drawn as large.
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large, WidgetSize::tall};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition HydrationWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<HydrationView>();
    return d;
}

QColor HydrationWidget::water(double opacity)
{
    return QColor::fromHsvF(0.55f, 0.7f, 0.85f, float(opacity));
}

QColor HydrationWidget::lightWater(double opacity)
{
    return QColor::fromHsvF(0.55f, 0.5f, 0.9f, float(opacity));
}

// ----------------------------------------------------------------------------------------------
// Tile

HydrationView::HydrationView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                             QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    // Read through the accessor because the parameter was moved into the base class above.
    const auto& placed = this->instance();
    if (placed && wellnessOf(env).tileStates)
        counter_ = wellnessOf(env).tileStates->hydration(placed->id);
    else
        counter_ = std::make_shared<HydrationCounter>(*env.scheduler, [this] { return local(clockNow()); }, [this] {
            updateWave();
            update();
        });
    // One loop covers a full turn of the sine, so the jump from 2 pi back to 0 is invisible. It
    // repeats until stopped.
    wave_.setStartValue(0.0);
    wave_.setEndValue(2 * M_PI);
    wave_.setDuration(3000);
    wave_.setLoopCount(-1);
    connect(&wave_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { waveStep(v.toDouble()); });
    // The 500 ms match the half second for which the counter keeps its pulse flag set; the large
    // layout draws the ripple only while both hold.
    pulse_.setStartValue(0.0);
    pulse_.setEndValue(1.0);
    pulse_.setDuration(500);
    pulse_.setEasingCurve(QEasingCurve::OutQuad);
    connect(&pulse_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

HydrationView::~HydrationView() = default;

// The order matters: updateWave() reads shown_, and a day reset may empty the glass, in which case
// the wave must not start.
void HydrationView::appeared()
{
    shown_ = true;
    counter_->checkDayReset();
    updateWave();
    update();
}

void HydrationView::disappeared()
{
    // Cleared first, so that updateWave() takes its stopping branch.
    shown_ = false;
    updateWave();
    pulse_.stop();
}

// Has to be called after every change to the count or to visibility, since nothing here watches
// either of them.
void HydrationView::updateWave()
{
    // The wave is drawn only while the glass is partly filled: it moves only then, and only while
    // the tile is shown and motion is not reduced.
    const double progress = counter_->progress();
    const bool drawn = progress > 0 && progress < 1;
    if (drawn && shown_ && !AppearanceSettings::reducesMotion(env().appearance)) {
        if (wave_.state() != QAbstractAnimation::Running)
            wave_.start();
    } else {
        wave_.stop();
    }
}

void HydrationView::waveStep(double phase)
{
    // Two periods span the glass: a step that moves the crest by less than half a pixel is not
    // drawn. What is drawn is the wave's band alone.
    const double progress = counter_->progress();
    if (!(progress > 0 && progress < 1)) {
        updateWave(); // emptied or filled meanwhile: the wave is no longer drawn
        update();
        return;
    }
    // Takes off the one-pixel margin that paintGlass() adds on each side of the band.
    const double width = std::max(1.0, waveRect_.width() - 2.0);
    // One radian moves the crest by width / (4 pi) pixels. At a width of 40 the smallest step is
    // about 0.157, so a loop is drawn in at most about 40 steps however often the animation fires.
    const double minimumStep = 0.5 * 4 * M_PI / width;
    double moved = std::abs(phase - paintedPhase_);
    // The distance is taken around the circle: from 6.2 to 0.1 is a step of about 0.18, not 6.1.
    moved = std::min(moved, 2 * M_PI - moved);
    if (moved < minimumStep || waveRect_.isEmpty())
        return;
    paintedPhase_ = phase;
    update(waveRect_);
}

// The ripple exists only in the large layout. The wave is updated after the count, because the
// first glass may start it and the last one stops it.
void HydrationView::add()
{
    if (counter_->addGlass() && tileSize() == WidgetSize::large && !AppearanceSettings::reducesMotion(env().appearance))
        pulse_.start();
    updateWave();
    update();
}

// Draws the outline, the water and its wave. With tappable false no region is registered, which
// lets a wave step redraw the glass without adding a second region for it.
void HydrationView::paintGlass(QPainter& p, const QRectF& frame, bool tappable)
{
    const Theme& t = theme();
    p.setPen(QPen(t.textSecondary.color(0.25), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, 6, 6);
    const QRectF inner = frame.adjusted(1.5, 1.5, -1.5, -1.5);
    const double progress = counter_->progress();
    // Height of the water: a frame 46 high leaves 43 inside, so half the goal fills 21.5 from the
    // bottom.
    const double f = inner.height() * progress;
    p.save();
    QPainterPath clip;
    clip.addRoundedRect(inner, 5, 5);
    p.setClipPath(clip);
    p.setPen(Qt::NoPen);
    const QRectF waterRect(inner.left(), inner.bottom() - f, inner.width(), f);
    QLinearGradient fill(waterRect.topLeft(), waterRect.bottomLeft());
    fill.setColorAt(0, HydrationWidget::water(0.7));
    fill.setColorAt(1, HydrationWidget::water(0.4));
    p.setBrush(fill);
    p.drawRect(waterRect);
    if (progress > 0 && progress < 1) {
        // A stopped wave, as with reduced motion, is still drawn, but frozen at phase 0.
        const double offset = wave_.state() == QAbstractAnimation::Running ? wave_.currentValue().toDouble() : 0.0;
        paintedPhase_ = offset;
        // Eight pixels centred on the waterline. The amplitude of 2.5 keeps the surface between
        // 1.5 and 6.5, inside the band.
        const QRectF band(inner.left(), inner.bottom() - f - 4, inner.width(), 8);
        // Rounded out to whole pixels with one to spare, so repainting this rectangle covers the
        // wave's soft edges. waveStep() relies on that margin of one.
        waveRect_ = band.intersected(inner).toAlignedRect().adjusted(-1, -1, 1, 1);
        p.translate(band.topLeft());
        p.setBrush(HydrationWidget::water(0.3));
        p.drawPath(WaveShape::path(band.size(), offset, 2.5));
    } else {
        // An empty band turns off both the partial repaint in paintEvent() and the updates from
        // waveStep().
        waveRect_ = QRect();
    }
    p.restore();
    if (tappable)
        taps_.add(frame, [this] { add(); });
}

void HydrationView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A step of the wave repaints its band alone: only the glass is drawn again (on the small tile
    // the count stands over the glass, so everything is).
    if (tileSize() != WidgetSize::small && !glassFrame_.isEmpty() && waveRect_.contains(event->rect())) {
        // Leaves before taps_ is cleared: the buttons are not redrawn here, so their regions from
        // the last full paint must stay.
        p.setClipRect(waveRect_);
        paintGlass(p, glassFrame_, false);
        return;
    }
    taps_.clear();
    const Theme& t = theme();
    const QRectF r = QRectF(rect());
    const QColor primary = t.textPrimary.color(), secondary = t.textSecondary.color();
    const qint64 glasses = counter_->glasses(), goal = counter_->goal();
    // Captures by reference and is used only during this paint, unlike the actions it hands to
    // taps_, which run later and so hold just the view.
    const auto circleButton = [&](const QRectF& box, const QString& symbol, const QColor& fill, const QColor& ink,
                                  double size, std::function<void()> action) {
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawEllipse(box);
        Symbols::paint(p, box, symbol, ink, size);
        taps_.add(box, std::move(action));
    };
    const auto remove = [this] {
        counter_->removeGlass();
        updateWave();
        update();
    };

    switch (tileSize()) {
    case WidgetSize::small: {
        // The whole tile adds a glass, and the region paintGlass() registers runs the same action.
        // There is no way to remove one at this size.
        taps_.add(r, [this] { add(); });
        paintGlass(p, QRectF(r.center().x() - 21, r.center().y() - 23, 42, 46));
        TileText::drawLine(p, QRectF(r.left(), r.center().y() - 14, r.width(), 20), QString::number(glasses),
                           TileText::font(16, QFont::Bold, Fonts::Design::rounded), Qt::white, Qt::AlignCenter);
        TileText::drawLine(p, QRectF(r.left(), r.center().y() + 5, r.width(), 10), "/" + QString::number(goal),
                           TileText::font(8, QFont::Medium), QColor::fromRgbF(1, 1, 1, 0.7f), Qt::AlignCenter);
        return;
    }
    case WidgetSize::wide: {
        // Edge to edge inside the tile's padding, so that "/ 8 glasses" keeps its words.
        const QRectF glass(0, r.center().y() - 19, 32, 38);
        paintGlass(p, glass);
        const double x = glass.right() + 10;
        const QFont count = TileText::font(18, QFont::Bold, Fonts::Design::rounded);
        const QString number = QString::number(glasses);
        const double nw = QFontMetricsF(count).horizontalAdvance(number);
        TileText::drawLine(p, QRectF(x, r.center().y() - 18, nw + 2, 22), number, count, primary,
                           Qt::AlignLeft | Qt::AlignBottom);
        TileText::drawLine(p, QRectF(x + nw + 3, r.center().y() - 18, std::max(10.0, r.right() - 20 - 6 - x - nw - 3), 20),
                           "/ " + QString::number(goal) + " glasses", TileText::font(10, QFont::Medium), secondary,
                           Qt::AlignLeft | Qt::AlignBottom);
        // Only the left edge of this column is used, so its height can stay zero.
        const QRectF buttons(r.right() - 20, 0, 20, 0);
        const double barW = std::max(20.0, buttons.left() - 10 - x);
        const QRectF bar(x, r.center().y() + 7, barW, 5);
        p.setPen(Qt::NoPen);
        p.setBrush(t.textSecondary.color(0.15));
        p.drawRoundedRect(bar, 2.5, 2.5);
        QLinearGradient fill(bar.topLeft(), bar.topRight());
        fill.setColorAt(0, HydrationWidget::lightWater());
        fill.setColorAt(1, HydrationWidget::water());
        p.setBrush(fill);
        if (const double filled = TileBar::fillLength(counter_->progress(), bar.width()); filled > 0)
            p.drawRoundedRect(QRectF(bar.left(), bar.top(), filled, 5), 2.5, 2.5);
        const bool canRemove = glasses >= 1;
        // Two 20-pixel buttons with a gap of 6 are 46 high, so the pair starts 23 above the
        // centre; the plus button alone starts 10 above.
        const double top = r.center().y() - (canRemove ? 23 : 10);
        circleButton(QRectF(buttons.left(), top, 20, 20), sym("plus"), HydrationWidget::water(), Qt::white, 10,
                     [this] { add(); });
        if (canRemove)
            circleButton(QRectF(buttons.left(), top + 26, 20, 20), sym("minus"), QColor::fromRgbF(1, 1, 1, 0.08f),
                         secondary, 10, remove);
        return;
    }
    case WidgetSize::tall: {
        const double content = 52 + 6 + 16 + 6 + 18;
        double y = r.center().y() - content / 2;
        paintGlass(p, QRectF(r.center().x() - 20, y, 40, 52));
        y += 58;
        TileText::drawLine(p, QRectF(r.left(), y, r.width(), 16), QString::number(glasses) + "/" + QString::number(goal),
                           TileText::font(12, QFont::Bold, Fonts::Design::rounded), primary, Qt::AlignCenter);
        y += 22;
        const bool canRemove = glasses >= 1;
        // The row is 44 wide with both buttons and 18 with one, so the plus moves to the middle
        // when there is nothing to remove.
        const double width = canRemove ? 18 + 8 + 18 : 18;
        const QRectF plus(r.center().x() - width / 2, y, 18, 18);
        Symbols::paint(p, plus, sym("plus.circle.fill"), HydrationWidget::water(), 16);
        taps_.add(plus, [this] { add(); });
        if (canRemove) {
            const QRectF minus(plus.right() + 8, y, 18, 18);
            Symbols::paint(p, minus, sym("minus.circle.fill"), secondary, 16);
            taps_.add(minus, remove);
        }
        return;
    }
    default: break;
    }

    // Large: header, glass with pulse, goal dots, buttons.
    const double inset = 10;
    // The rows and gaps add up to 118. The steps of y below (22, 62, 12) are each a row plus its
    // gap and must change along with these terms.
    const double content = 16 + 6 + 56 + 6 + 6 + 6 + 22;
    double y = std::max(2.0, r.center().y() - content / 2);
    Symbols::paint(p, QRectF(inset, y, 12, 16), sym("drop.fill"), HydrationWidget::water(), 10);
    TileText::drawLine(p, QRectF(inset + 16, y, 90, 16), QStringLiteral("Hydration"),
                       TileText::font(11, QFont::Bold, Fonts::Design::rounded), primary);
    TileText::drawLine(p, QRectF(r.right() - inset - 50, y, 50, 16), QString::number(counter_->percent()) + "%",
                       TileText::font(10, QFont::Bold, Fonts::Design::rounded), secondary, Qt::AlignRight | Qt::AlignVCenter);
    y += 22;
    const QRectF glass(r.center().x() - 26, y, 52, 56);
    paintGlass(p, glass);
    if (counter_->addPulse() && pulse_.state() == QAbstractAnimation::Running) {
        // As k goes from 0 to 1, the ripple's diameter grows from 26 to 130 while its opacity
        // falls from 0.3 to 0.
        const double k = pulse_.currentValue().toDouble();
        const double d = 52 * (0.5 + 2.0 * k);
        p.setPen(Qt::NoPen);
        p.setBrush(HydrationWidget::lightWater(0.3 * (1 - k)));
        p.drawEllipse(glass.center(), d / 2, d / 2);
    }
    y += 62;
    // Narrower bars from a goal of nine keep the row short: eight take 108 pixels, nine take 95.
    const double barW = goal < 9 ? 10 : 7;
    const double dotsW = goal * barW + (goal - 1) * 4;
    for (qint64 i = 0; i < goal; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(i < glasses ? HydrationWidget::water() : t.textSecondary.color(0.15));
        p.drawRoundedRect(QRectF(r.center().x() - dotsW / 2 + double(i) * (barW + 4), y, barW, 6), 2, 2);
    }
    y += 12;
    const QFont addFont = TileText::font(9, QFont::DemiBold);
    const double tw = QFontMetricsF(addFont).horizontalAdvance(QStringLiteral("Add"));
    // Padding, plus sign, gap, text and padding. The label below starts at 24, the sum of the
    // first three.
    const double pillW = 10 + 10 + 4 + tw + 10;
    const bool canRemove = glasses >= 1;
    const double rowW = pillW + (canRemove ? 10 + 22 : 0);
    // The pill is 18 high in a row of 22, so it sits 2 lower to line up with the minus button.
    const QRectF pill(r.center().x() - rowW / 2, y + 2, pillW, 18);
    p.setBrush(HydrationWidget::water());
    p.drawRoundedRect(pill, 9, 9);
    Symbols::paint(p, QRectF(pill.left() + 10, pill.top(), 10, 18), sym("plus"), Qt::white, 9);
    TileText::drawLine(p, QRectF(pill.left() + 24, pill.top(), tw + 2, 18), QStringLiteral("Add"), addFont, Qt::white);
    taps_.add(pill, [this] { add(); });
    if (canRemove)
        circleButton(QRectF(pill.right() + 10, y, 22, 22), sym("minus"), QColor::fromRgbF(1, 1, 1, 0.08f), secondary, 9,
                     remove);
}

// Used by full paints: it remembers where the glass stands so that later wave steps can redraw it
// without working out the layout.
void HydrationView::paintGlass(QPainter& p, const QRectF& frame)
{
    glassFrame_ = frame;
    paintGlass(p, frame, true);
}

void HydrationView::mousePressEvent(QMouseEvent* event)
{
    // The preview test comes first, so a press in the gallery never reaches the actions that
    // change the count.
    if (!isPreview() && taps_.tap(event->position()))
        event->accept();
    else
        TileView::mousePressEvent(event);
}
