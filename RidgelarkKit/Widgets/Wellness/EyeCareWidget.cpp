/*
 * Runs a repeating countdown of work and break periods and draws it as a ring with an eye in the
 * middle. The schedule keeps the end time of the running period and turns it into remaining
 * seconds at each tick, so nothing counts down between ticks. The view arms a one-shot timer that
 * ticks the schedule, springs the eye if the period changed, repaints and arms the next one. Each
 * full paint also rebuilds the tap regions that mouse presses are matched against. The view sets
 * no observer on the schedule, so its tap handlers must follow a change, repaint and re-arm
 * themselves.
 */
#include "Widgets/Wellness/EyeCareWidget.h"

#include "Platform/Time/Scheduler.h"
#include "Platform/Sound/SoundPlayer.h"
#include "Platform/Time/WallClock.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/RingGauge.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Wellness/WellnessStateStore.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Wellness/WellnessContext.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {
const QColor kGreen = QColor::fromRgbF(0.2f, 0.78f, 0.35f);
// The eye's swell and the break's pulse move on every half second; without them the tile changes
// only when its shown second does.
constexpr double kPulseInterval = 0.5;
} // namespace

// ----------------------------------------------------------------------------------------------
// Schedule

EyeCareSchedule::EyeCareSchedule(Clock clock, std::function<void()> alert)
    : clock_(std::move(clock)), alert_(std::move(alert))
{
}

// The share of the running period that is left: 600 s of work gives 0.5, 5 s of a break gives
// 0.25. Idle gives 1 because stopAll() restores the full work time. A clock set back can push the
// value above 1, which is why the painters pass it through clampedFraction().
double EyeCareSchedule::progress() const
{
    if (breaking_)
        return breakRemaining_ / kBreakDuration;
    return workRemaining_ / kWorkDuration;
}

QString EyeCareSchedule::statusText() const
{
    if (breaking_)
        return QStringLiteral("Look away!");
    if (tracking_)
        return QStringLiteral("Working\u2026");
    return QStringLiteral("Start Tracking");
}

// A tap during a break stops the whole routine instead of ending the break, and a break stopped
// this way is not counted.
void EyeCareSchedule::toggleTracking()
{
    if (tracking_ || breaking_)
        stopAll();
    else
        startTracking();
}

// Makes at most one transition per call. Missed periods are not caught up: if work ended five
// minutes ago, this tick opens a full 20 s break that starts now.
void EyeCareSchedule::tick()
{
    // The flag picks the period, since breakEnd_ keeps its old date after a break has ended and
    // cannot tell by itself whether one is running.
    if (breaking_ && breakEnd_) {
        const double r = double(now().msecsTo(*breakEnd_)) / 1000.0;
        if (r <= 0)
            endBreak();
        else
            breakRemaining_ = r;
        return;
    }
    if (tracking_ && workEnd_) {
        const double r = double(now().msecsTo(*workEnd_)) / 1000.0;
        if (r > 0)
            workRemaining_ = r;
        else
            startBreak();
    }
}

// A skipped break goes through endBreak(), so it counts as completed and the next work period
// starts at once. Outside a break nothing happens.
void EyeCareSchedule::skipBreak()
{
    if (breaking_)
        endBreak();
}

// Chosen by flag, as in tick(): a date left over from the previous period must not be reported as
// the next change.
std::optional<QDateTime> EyeCareSchedule::nextChange() const
{
    if (breaking_)
        return breakEnd_;
    if (tracking_)
        return workEnd_;
    return std::nullopt;
}

void EyeCareSchedule::notify()
{
    if (observer_)
        observer_();
}

// Cuts fractions and, from a minute on, the odd seconds too: 1199.4 gives "19m", 59.9 gives "59s".
// NaN, infinite and negative input becomes 0 before the cast, which is undefined for values an
// integer cannot hold.
QString EyeCareSchedule::shortTime(double seconds)
{
    const qint64 s = std::isfinite(seconds) && seconds > 0 ? qint64(std::trunc(seconds)) : 0;
    return s >= 60 ? QString::number(s / 60) + QLatin1Char('m') : QString::number(s) + QLatin1Char('s');
}

// Cuts to whole seconds, so 1199.6 gives "19:59" and 20 gives "00:20". The cap at 1e12 keeps the
// cast in range; minutes above 99 simply take more digits.
QString EyeCareSchedule::formatTime(double seconds)
{
    const qint64 s = std::isfinite(seconds) && seconds > 0 ? qint64(std::trunc(std::min(seconds, 1e12))) : 0;
    return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Begins a full work period from the current time, both for a fresh start and after a break. The
// observer runs last, so it finds the flags and the end date already in step.
void EyeCareSchedule::startTracking()
{
    tracking_ = true;
    breaking_ = false;
    workRemaining_ = kWorkDuration;
    workEnd_ = now().addMSecs(qint64(kWorkDuration * 1000));
    notify();
}

// The flags and the end date are set before the two callbacks, so the alert and the observer both
// see a break in progress.
void EyeCareSchedule::startBreak()
{
    tracking_ = false;
    breaking_ = true;
    breakRemaining_ = kBreakDuration;
    breakEnd_ = now().addMSecs(qint64(kBreakDuration * 1000));
    if (alert_)
        alert_();
    notify();
}

// Counts the break before startTracking() notifies, so the observer reads the new total. That call
// sends the only notification for this change.
void EyeCareSchedule::endBreak()
{
    ++completed_;
    breaking_ = false;
    startTracking();
}

// Both remaining times go back to full, which makes an idle tile show a full ring and "20:00". The
// count of completed breaks is kept across a stop.
void EyeCareSchedule::stopAll()
{
    tracking_ = false;
    breaking_ = false;
    workEnd_.reset();
    breakEnd_.reset();
    workRemaining_ = kWorkDuration;
    breakRemaining_ = kBreakDuration;
    notify();
}

QDateTime EyeCareSchedule::now() const
{
    return clock_();
}

// ----------------------------------------------------------------------------------------------
// Descriptor

WidgetMetadata EyeCareWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("eye_care");
    m.displayName = QStringLiteral("Eye Care");
    m.symbol = sym("eye");
    // paintEvent() has a branch for small and for wide and draws everything else as large, so a
    // size added here needs a layout there.
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::every(1);
    m.hasSettings = false;
    return m;
}

WidgetDefinition EyeCareWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<EyeCareView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

EyeCareView::EyeCareView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                         QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
    , motion_(env.steadyClock)
{
    // The parameter has been moved into the base class by now, so the instance has to be read back
    // through the accessor.
    const auto& placed = this->instance();
    if (placed && wellnessOf(env).tileStates) {
        schedule_ = wellnessOf(env).tileStates->eyeCare(placed->id);
    } else {
        // With no placed instance or no state store the view makes its own routine. Both callbacks
        // capture this view, so the schedule must not outlive it.
        schedule_ = std::make_shared<EyeCareSchedule>(
            [this] { return clockNow(); },
            // Every break opens with the desktop's alert sound.
            [this] {
                if (this->env().soundPlayer)
                    this->env().soundPlayer->alert();
            });
    }
    motion_.start();
}

EyeCareView::~EyeCareView() = default;

void EyeCareView::appeared()
{
    // Catches up with the time spent hidden before the state is read. If the work period ran out
    // meanwhile, this call is what starts the break.
    schedule_->tick();
    // A break that began while the tile was away shows as it is.
    breaking_ = schedule_->isBreaking();
    // A change value of 1 is the settled look, so no spring plays for a change that nobody saw.
    eyeSpring_.stop();
    eyeChange_ = 1;
    armTick();
}

// Work swells the eye on every size, but the break's pulsing ring is drawn only in the large
// layout, so smaller tiles can tick once a second during a break.
bool EyeCareView::pulsing() const
{
    if (AppearanceSettings::reducesMotion(env().appearance))
        return false;
    return schedule_->isTracking() || (schedule_->isBreaking() && tileSize() == WidgetSize::large);
}

// Each tick runs once and arms its successor, so the chain ends the first time a check here fails.
// appeared() and the tap handlers start it again.
void EyeCareView::armTick()
{
    // Ticks run only while the tile is shown, and only as often as what it shows changes: an idle
    // routine shows nothing that moves, a running one its remaining whole seconds (and the ring,
    // which moves less than a pixel a second), the swell and pulse every half second.
    timer_.reset();
    if (!isVisible() || !env().scheduler || schedule_->isIdle())
        return;
    double delay = kPulseInterval;
    if (!pulsing()) {
        // With 12.4 s left the delay is 0.42 s: the tick finds 11.98 s and the display moves from
        // 12 to 11. The extra 0.02 lands just past the boundary and keeps the delay above zero
        // when the remaining time is a whole number.
        const double r = schedule_->shownRemaining();
        // The shown second changes when the remaining time falls below its whole part.
        delay = std::clamp(r - std::floor(r), 0.0, 1.0) + 0.02;
    }
    // The order matters: followBreak() compares against the state tick() has just set, and
    // armTick() needs the new remaining time to work out its delay.
    timer_ = env().scheduler->after(delay, [this] {
        schedule_->tick();
        followBreak();
        update();
        armTick();
    });
}

// Stopping the ticks loses no time, because the end dates stand and appeared() ticks before
// anything is shown.
void EyeCareView::disappeared()
{
    timer_.reset();
    eyeSpring_.stop();
    eyeChange_ = 1;
}

// breaking_ remembers the look last shown, so calls without a change return at once and cannot
// restart a spring under way.
void EyeCareView::followBreak()
{
    if (schedule_->isBreaking() == breaking_)
        return;
    breaking_ = schedule_->isBreaking();
    if (!isVisible()) {
        eyeChange_ = 1;
        return;
    }
    // Set to 0 before the spring starts, so a repaint before its first step does not flash the
    // settled new look.
    eyeChange_ = 0;
    eyeSpring_.animate(0, 1, 0.4, 0.7, [this](double k) {
        eyeChange_ = k;
        update();
    });
}

void EyeCareView::paintEye(QPainter& p, const QRectF& rect, double size, const QColor& tint)
{
    double scale = 1;
    const bool motion = !AppearanceSettings::reducesMotion(env().appearance);
    // The cosine runs from 1 to -1 and back, so the eye grows from 1.0 to 1.05 at an elapsed value
    // of 600 and is back at 1.0 at 1200.
    if (motion && schedule_->isTracking())
        scale = 1.0 + 0.025 * (1 - std::cos(motion_.elapsed() / 600.0 * M_PI));
    // After a change between work and break the new eye springs up from a smaller size (it may
    // overshoot a little) while the old one fades out.
    const double k = eyeChange_;
    // Opacity needs the clamped value because the spring can pass 1; the sizes below use the raw
    // k, so the overshoot shows as a slight bounce from 0.6 to full size.
    const double shown = std::clamp(k, 0.0, 1.0);
    const QString symbol = schedule_->isBreaking() ? sym("eye.slash.fill") : sym("eye.fill");
    if (schedule_->isBreaking()) {
        QColor glow = tint;
        glow.setAlphaF(float(0.35 * shown));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(rect.center(), size * 0.7 * (0.6 + 0.4 * k), size * 0.55 * (0.6 + 0.4 * k));
    }
    // There are just two looks, so the one fading out is the opposite of the current state, in
    // that state's own colour.
    if (shown < 1) {
        const QString before = schedule_->isBreaking() ? sym("eye.fill") : sym("eye.slash.fill");
        QColor old = schedule_->isBreaking() ? theme().accent.color() : kGreen;
        old.setAlphaF(float(1 - shown));
        Symbols::paint(p, rect, before, old, size);
    }
    QColor ink = tint;
    ink.setAlphaF(float(tint.alphaF() * shown));
    Symbols::paint(p, rect, symbol, ink, size * scale * (0.6 + 0.4 * k));
}

// Draws the layout for the tile's size and registers its tap regions in the same pass, which keeps
// the regions in line with what is on screen.
void EyeCareView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    taps_.clear();
    const Theme& t = theme();
    const QRectF r = QRectF(rect());
    const EyeCareSchedule& s = *schedule_;
    const bool running = !s.isIdle();
    const QColor tint = s.isBreaking() ? kGreen : t.accent.color();
    const QColor primary = t.textPrimary.color(), secondary = t.textSecondary.color();
    // Stored in taps_ and run after this paint is over, so it captures only the view and none of
    // the locals here.
    const auto toggle = [this] {
        schedule_->toggleTracking();
        followBreak();
        update();
        armTick();
    };
    const auto monoBold = [](double size) { return TileText::font(size, QFont::Bold, Fonts::Design::monospaced); };

    if (tileSize() == WidgetSize::small) {
        const QRectF square(r.center().x() - 23, r.center().y() - 23, 46, 46);
        RingGauge::paintRing(p, square.adjusted(2.5, 2.5, -2.5, -2.5), RingGauge::clampedFraction(s.progress()), 5, tint,
                             t.textSecondary.color(0.15));
        // While running, the eye moves into the upper part of the ring and ends where the time
        // line begins, one pixel below the centre.
        if (running) {
            paintEye(p, QRectF(square.left(), square.center().y() - 15, 46, 16), 14, tint);
            TileText::drawLine(p, QRectF(square.left(), square.center().y() + 1, 46, 13),
                               EyeCareSchedule::shortTime(s.shownRemaining()), monoBold(10), primary, Qt::AlignCenter);
        } else {
            paintEye(p, square, 14, tint);
        }
        taps_.add(square, toggle);
        return;
    }

    if (tileSize() == WidgetSize::wide) {
        // The tile's padding already frames the row, so it runs edge to edge: the status text
        // needs the room.
        const QRectF ring(0, r.center().y() - 18, 36, 36);
        RingGauge::paintRing(p, ring.adjusted(2, 2, -2, -2), RingGauge::clampedFraction(s.progress()), 4, tint,
                             t.textSecondary.color(0.15));
        paintEye(p, ring, 14, tint);
        const double x = ring.right() + 10;
        const double w = r.width() - x - 22 - 6;
        // A second line exists while running or once a break is counted. Without it the 16-pixel
        // status line is centred by itself, hence the offset of 8.
        const double top = r.center().y() - (running || s.completedBreaks() > 0 ? 15 : 8);
        TileText::drawLine(p, QRectF(x, top, w, 16), s.statusText(),
                           TileText::font(12, QFont::DemiBold, Fonts::Design::rounded), s.isBreaking() ? kGreen : primary,
                           Qt::AlignLeft | Qt::AlignVCenter, 0.75);
        // Start of the break count: after the time while running, at the left edge of the text
        // when idle.
        double bx = x;
        if (running) {
            const QString time = EyeCareSchedule::formatTime(s.shownRemaining());
            const double tw = QFontMetricsF(monoBold(10)).horizontalAdvance(time);
            TileText::drawLine(p, QRectF(x, top + 18, tw + 2, 13), time, monoBold(10), secondary);
            bx += tw + 6;
        }
        if (s.completedBreaks() >= 1) {
            QColor green = kGreen;
            green.setAlphaF(0.8f);
            Symbols::paint(p, QRectF(bx, top + 18, 10, 13), sym("checkmark.circle.fill"), green, 8);
            TileText::drawLine(p, QRectF(bx + 12, top + 18, 40, 13), QString::number(s.completedBreaks()),
                               TileText::font(9, QFont::Medium), green);
        }
        const QRectF button(r.right() - 22, r.center().y() - 11, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(tint);
        p.drawEllipse(button);
        Symbols::paint(p, button, running ? sym("stop.fill") : sym("play.fill"), Qt::white, 10);
        taps_.add(button, toggle);
        return;
    }

    // Large: header, gauge, status, controls.
    const double content = 14 + 5 + 68 + 5 + 14 + 5 + 24;
    double y = std::max(2.0, r.center().y() - content / 2);
    Symbols::paint(p, QRectF(10, y, 12, 14), sym("eye"), t.accent.color(), 10);
    TileText::drawLine(p, QRectF(26, y, r.width() - 36, 14), QStringLiteral("Eye Care \u00b7 20-20-20"),
                       TileText::font(10, QFont::Bold, Fonts::Design::rounded), secondary);
    y += 19;
    const QPointF centre(r.center().x(), y + 34);
    if (s.isBreaking()) {
        // The phase goes from 0 to 1 and back. The outer ring widens from radius 39 to 44.85 while
        // its opacity falls from 0.09 to 0; with reduced motion it stays at the inner radius.
        const double phase = AppearanceSettings::reducesMotion(env().appearance)
                                 ? 0
                                 : (1 - std::cos(motion_.elapsed() / 1200.0 * M_PI)) / 2;
        const double scale = 1.0 + 0.15 * phase;
        QColor ring = kGreen;
        ring.setAlphaF(float(0.15 * 0.6 * (1 - phase)));
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, 39 * scale, 39 * scale);
    }
    RingGauge::paintRing(p, QRectF(centre.x() - 31, centre.y() - 31, 62, 62), RingGauge::clampedFraction(s.progress()), 6,
                         tint, t.textSecondary.color(0.12));
    paintEye(p, QRectF(centre.x() - 20, centre.y() - 20, 40, 20), 18, tint);
    TileText::drawLine(p, QRectF(centre.x() - 34, centre.y() + 1, 68, 18), EyeCareSchedule::formatTime(s.shownRemaining()),
                       monoBold(14), primary, Qt::AlignCenter);
    y += 73;
    TileText::drawLine(p, QRectF(r.left(), y, r.width(), 14), s.statusText(),
                       TileText::font(11, QFont::DemiBold, Fonts::Design::rounded), s.isBreaking() ? kGreen : primary,
                       Qt::AlignCenter);
    y += 19;
    // The toggle and its gap, the skip button and its gap during a break, then four 5-pixel dots
    // with 3-pixel gaps: 67 wide, or 105 on a break.
    const double rowW = 24 + 14 + (s.isBreaking() ? 24 + 14 : 0) + 4 * 5 + 3 * 3;
    double x = r.center().x() - rowW / 2;
    const QRectF button(x, y, 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(button);
    Symbols::paint(p, button, running ? sym("stop.fill") : sym("play.fill"), Qt::white, 11);
    taps_.add(button, toggle);
    x += 24 + 14;
    if (s.isBreaking()) {
        const QRectF skip(x, y, 24, 24);
        p.setBrush(QColor::fromRgbF(1, 1, 1, 0.08f));
        p.drawEllipse(skip);
        Symbols::paint(p, skip, sym("forward.fill"), secondary, 11);
        taps_.add(skip, [this] {
            schedule_->skipBreak();
            followBreak();
            update();
            armTick();
        });
        x += 24 + 14;
    }
    // The dots show progress within a set of four: three breaks light three, the fourth clears
    // them and the fifth lights one.
    const qint64 lit = s.completedBreaks() % 4;
    for (int i = 0; i < 4; ++i) {
        p.setBrush(i < lit ? kGreen : t.textSecondary.color(0.2));
        p.drawEllipse(QRectF(x + i * 8, y + 9.5, 5, 5));
    }
}

// A preview never acts on taps. Its presses, and those outside the registered regions, go to the
// base class.
void EyeCareView::mousePressEvent(QMouseEvent* event)
{
    if (!isPreview() && taps_.tap(event->position()))
        event->accept();
    else
        TileView::mousePressEvent(event);
}
