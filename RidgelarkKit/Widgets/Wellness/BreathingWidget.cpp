/*
 * Runs a timed breathing exercise and draws it as a growing and shrinking circle. The machine
 * steps through the phases on scheduler timers, and for each one sets a target circle and an
 * animation, then emits changed. The view answers by easing from the circle it last showed to that
 * target, on a frame timer of its own, so the exercise goes on while no frames are drawn. Painting
 * also rebuilds the tap targets, whose handlers call back into the machine.
 */
#include "Widgets/Wellness/BreathingWidget.h"

#include "Platform/Time/Scheduler.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Wellness/WellnessStateStore.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Wellness/WellnessContext.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

namespace {
constexpr double kInhaleSeconds = 4;
constexpr double kHoldOutSeconds = 4;
// Length of one run of the hold's pulse, either towards the target or back.
constexpr double kHoldPulse = 0.8;
// Seconds the arc takes for one full turn.
constexpr double kArcPeriod = 8;
} // namespace

// ----------------------------------------------------------------------------------------------
// Machine

BreathingMachine::BreathingMachine(Scheduler& scheduler, QObject* parent) : QObject(parent), scheduler_(scheduler) {}

BreathingMachine::~BreathingMachine() = default;

QString BreathingMachine::patternName(BreathPattern pattern)
{
    switch (pattern) {
    case BreathPattern::calm: return QStringLiteral("Calm");
    case BreathPattern::box: return QStringLiteral("Box");
    case BreathPattern::fourSevenEight: return QStringLiteral("4-7-8");
    }
    return QStringLiteral("Calm");
}

QString BreathingMachine::phaseLabel(BreathPhase phase)
{
    switch (phase) {
    case BreathPhase::idle: return QStringLiteral("Tap to start");
    case BreathPhase::inhale: return QStringLiteral("Breathe In");
    case BreathPhase::hold: return QStringLiteral("Hold");
    case BreathPhase::exhale: return QStringLiteral("Breathe Out");
    case BreathPhase::holdOut: return QStringLiteral("Hold Out");
    }
    return QString();
}

double BreathingMachine::holdSeconds(BreathPattern pattern)
{
    // Indexed by the enum's value, so the order must follow BreathPattern, and a new pattern needs
    // an entry here and in exhaleSeconds. The 0 belongs to a pattern without a hold, which
    // advancePhase takes straight from inhale to exhale.
    static constexpr double table[] = {0, 4, 7};
    return table[int(pattern)];
}

double BreathingMachine::exhaleSeconds(BreathPattern pattern)
{
    static constexpr double table[] = {6, 4, 8};
    return table[int(pattern)];
}

QColor BreathingMachine::phaseColor(BreathPhase phase)
{
    switch (phase) {
    case BreathPhase::idle: return QColor::fromRgbF(0.557f, 0.557f, 0.576f);
    case BreathPhase::inhale: return QColor::fromHsvF(0.55f, 0.7f, 0.95f);
    case BreathPhase::hold:
    case BreathPhase::holdOut: return QColor::fromHsvF(0.75f, 0.5f, 0.9f);
    case BreathPhase::exhale: return QColor::fromHsvF(0.45f, 0.6f, 0.85f);
    }
    return Qt::gray;
}

// Starting resets the cycle count and begins with an inhale; a second call ends the exercise at
// once, in whatever phase it is.
void BreathingMachine::toggleBreathing()
{
    if (active_) {
        stopBreathing();
        return;
    }
    active_ = true;
    cycles_ = 0;
    startPhase(BreathPhase::inhale);
}

void BreathingMachine::setPattern(BreathPattern pattern)
{
    // The pattern is fixed during an exercise, because advancePhase and startPhase read it afresh
    // at every step and a change would mix two rhythms in one cycle.
    if (active_ || pattern == pattern_)
        return;
    pattern_ = pattern;
    emit changed();
}

// Sets the phase's target and animation, then books the step that ends it. The timer, not the
// animation, decides when the phase is over, so the two lengths may differ.
void BreathingMachine::startPhase(BreathPhase phase)
{
    using Curve = BreathAnimation::Curve;
    phase_ = phase;
    double duration = 0;
    switch (phase) {
    case BreathPhase::inhale:
        animation_ = {Curve::easeInOut, kInhaleSeconds, 1, false};
        circle_ = {1.0, 0.85, 12};
        duration = kInhaleSeconds;
        break;
    case BreathPhase::hold:
        duration = holdSeconds(pattern_);
        // Only whole pulses are run: a 7 s hold gives int(8.75) = 8 of them, done after 6.4 s, and
        // a 4 s hold gives 5.
        animation_ = {Curve::easeInOut, kHoldPulse, int(duration / kHoldPulse), true};
        // The scale is left as the inhale set it, so the full circle pulses in opacity and glow
        // without changing size.
        circle_.opacity = 0.9;
        circle_.glowRadius = 15;
        break;
    case BreathPhase::exhale:
        duration = exhaleSeconds(pattern_);
        animation_ = {Curve::easeInOut, duration, 1, false};
        circle_ = {0.35, 0.4, 3};
        break;
    case BreathPhase::holdOut:
        animation_ = {Curve::easeInOut, 0.6, 1, false};
        // Here too the scale stays, now at the exhale's 0.35, while the circle dims within 0.6 s
        // and then rests for the remaining time.
        circle_.opacity = 0.3;
        circle_.glowRadius = 1;
        duration = kHoldOutSeconds;
        break;
    case BreathPhase::idle: break;
    }
    phaseTimer_ = scheduler_.after(duration, [this] { advancePhase(); });
    // Emitted last, since the view reads the phase, the animation and the circle as soon as it is
    // told.
    emit changed();
}

// Chooses the phase that follows the current one. Calm alternates inhale and exhale, 4-7-8 puts a
// hold between them, and box adds a second hold after the exhale.
void BreathingMachine::advancePhase()
{
    // A step that arrives after the exercise was stopped must not start it again.
    if (!active_)
        return;
    BreathPhase next = BreathPhase::inhale;
    switch (phase_) {
    case BreathPhase::idle: return;
    case BreathPhase::inhale: next = pattern_ == BreathPattern::calm ? BreathPhase::exhale : BreathPhase::hold; break;
    case BreathPhase::hold: next = BreathPhase::exhale; break;
    case BreathPhase::exhale:
        // A cycle counts as finished when its last phase ends: after the exhale in general, but
        // for box after the hold that follows it.
        if (pattern_ == BreathPattern::box) {
            next = BreathPhase::holdOut;
        } else {
            ++cycles_;
            next = BreathPhase::inhale;
        }
        break;
    case BreathPhase::holdOut:
        ++cycles_;
        next = BreathPhase::inhale;
        break;
    }
    startPhase(next);
}

// Returns to idle from any phase. The state is complete before changed is emitted, so the view
// eases the circle back to its resting look over 0.6 s. The cycle count stays until the next start
// clears it.
void BreathingMachine::stopBreathing()
{
    active_ = false;
    phaseTimer_.reset();
    phase_ = BreathPhase::idle;
    animation_ = {BreathAnimation::Curve::easeOut, 0.6, 1, false};
    circle_ = BreathCircle{};
    emit changed();
}

// ----------------------------------------------------------------------------------------------
// Descriptor

WidgetMetadata BreathingWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("breathing");
    m.displayName = QStringLiteral("Breathing");
    m.symbol = sym("wind");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::large;
    // No periodic refresh is needed: the machine's signal and the view's frame timer drive the
    // repainting.
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition BreathingWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<BreathingView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

BreathingView::BreathingView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                             QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
    , since_(env.steadyClock)
    , arcClock_(env.steadyClock)
{
    // Read from the base class, because the constructor's own parameter has already been moved
    // from. A placed tile takes the machine the store holds for its id; without an instance or a
    // store the view makes its own, which begins idle.
    const auto& placed = this->instance();
    if (placed && wellnessOf(env).tileStates)
        machine_ = wellnessOf(env).tileStates->breathing(placed->id);
    else
        machine_ = std::make_shared<BreathingMachine>(*env.scheduler);
    // An exercise under way when the tile is built shows where it is, without a catch-up motion.
    shown_ = from_ = machine_->circle();
    // A turning arc needs a running clock; here it begins at angle 0, however long the exercise
    // has been going on.
    if (machine_->isActive())
        arcClock_.start();
    connect(machine_.get(), &BreathingMachine::changed, this, &BreathingView::onChanged);
    frames_.setInterval(33);
    connect(&frames_, &QTimer::timeout, this, &BreathingView::frame);
}

BreathingView::~BreathingView() = default;

void BreathingView::appeared()
{
    // An idle tile stands still and needs no frames; onChanged starts them when an exercise
    // begins.
    if (machine_->isActive())
        frames_.start();
}

void BreathingView::disappeared()
{
    // Stops the drawing alone. The machine keeps its own timer, and since_ goes on measuring, so
    // the next frame lands at the right point of the motion.
    frames_.stop();
}

void BreathingView::onChanged()
{
    // The new motion begins at what is on screen, not at the old target, so stopping in the middle
    // of an inhale causes no jump.
    from_ = shown_;
    since_.start();
    // Started once per exercise and not per phase, so the arc turns evenly across phase changes.
    if (machine_->isActive() && !arcClock_.isValid())
        arcClock_.start();
    if (!machine_->isActive())
        arcClock_.invalidate();
    // With reduced motion the circle takes its new target in one step, without easing.
    if (AppearanceSettings::reducesMotion(env().appearance)) {
        shown_ = machine_->circle();
        frames_.stop();
    } else if (isVisible()) {
        frames_.start();
    }
    update();
}

// Works out the circle for the present moment from the elapsed time, not from the previous frame,
// so late or skipped frames do not slow the motion.
void BreathingView::frame()
{
    const BreathAnimation& a = machine_->animation();
    const BreathCircle& target = machine_->circle();
    // Before the first change since_ has not been started, and the huge time counts as a finished
    // animation. Divided by 0.6 s, the shortest duration set here, it still fits the int below.
    const double t = since_.isValid() ? since_.elapsed() / 1000.0 : 1e9;
    const QEasingCurve curve(a.curve == BreathAnimation::Curve::easeOut ? QEasingCurve::OutQuad
                             : a.curve == BreathAnimation::Curve::linear ? QEasingCurve::Linear
                                                                          : QEasingCurve::InOutQuad);
    // An animation without a duration lands on its target at once.
    double k = 1;
    bool moving = false;
    if (a.duration > 0) {
        const double runs = t / a.duration;
        const int run = int(runs);
        if (a.repeats == 0 || run < a.repeats) {
            // The fraction is the progress within the current run, and odd runs go backwards. One
            // second into a hold, runs = 1.25: run 1 at 0.25, eased to 0.125, gives k = 0.875,
            // just leaving the target.
            const double e = curve.valueForProgress(runs - run);
            k = a.autoreverses && run % 2 == 1 ? 1 - e : e;
            moving = true;
        } else {
            // An even number of reversing runs ends where it began, an odd number at the target:
            // the 8 pulses of a 7 s hold end at k = 0, the 5 of a 4 s hold at k = 1.
            k = a.autoreverses && a.repeats % 2 == 0 ? 0 : 1;
        }
    }
    shown_.scale = from_.scale + (target.scale - from_.scale) * k;
    shown_.opacity = from_.opacity + (target.opacity - from_.opacity) * k;
    shown_.glowRadius = from_.glowRadius + (target.glowRadius - from_.glowRadius) * k;
    // During an exercise the frames go on even when the circle rests, as the arc may still be
    // turning; once idle, they end with the motion.
    if (!moving && !machine_->isActive())
        frames_.stop();
    update();
}

void BreathingView::paintCircle(QPainter& p, const QPointF& centre, double d)
{
    // The colour follows the phase directly, so it changes at once while size, opacity and glow
    // ease.
    const QColor color = BreathingMachine::phaseColor(machine_->phase());
    const auto alpha = [&](double a) {
        QColor c = color;
        c.setAlphaF(float(std::clamp(a, 0.0, 1.0)));
        return c;
    };
    const double s = shown_.scale;
    p.save();
    p.translate(centre);
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 3; ++i) {
        // The rings grow by 6 in radius before scaling and lie 5 % further out: for d = 68 at full
        // scale the radii are 35.7, 42 and 48.3.
        const double r = (d + 12 * i) / 2 * s * 1.05;
        p.setPen(QPen(alpha(0.08 - 0.02 * i), 1));
        p.drawEllipse(QPointF(), r, r);
    }
    if (machine_->arcTurning()) {
        // The remainder keeps the turn within one period: after 10 s, 10 / 8 = 1.25 leaves 0.25,
        // which is 90 degrees.
        const double angle = arcClock_.isValid() ? std::fmod(arcClock_.elapsed() / 1000.0 / kArcPeriod, 1.0) * 360 : 0;
        const double r = (d + 4) / 2 * s;
        p.setPen(QPen(alpha(0.4), 2, Qt::SolidLine, Qt::RoundCap));
        // From three o'clock, clockwise over 15 % of the outline, turned by the arc's angle.
        p.drawArc(QRectF(-r, -r, 2 * r, 2 * r), int(-angle * 16), int(-0.15 * 360 * 16));
    } else {
        const double r = (d + 4) / 2 * s;
        p.setPen(QPen(alpha(0.4), 2, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise when positive, so this
        // sweep of -864 is 54 degrees clockwise.
        p.drawArc(QRectF(-r, -r, 2 * r, 2 * r), 0, int(-0.15 * 360 * 16));
    }
    const double core = d / 2 * s;
    const double o = shown_.opacity;
    if (shown_.glowRadius > 0.5) {
        QRadialGradient glow(QPointF(), core + shown_.glowRadius);
        // The fade begins at the core's edge: with a core of 34 and a glow of 12 that is 34 / 46,
        // about 0.74 of the gradient's radius.
        glow.setColorAt(core / (core + shown_.glowRadius), alpha(o * 0.6));
        glow.setColorAt(1, alpha(0));
        p.setPen(Qt::NoPen);
        p.setBrush(glow);
        p.drawEllipse(QPointF(), core + shown_.glowRadius, core + shown_.glowRadius);
    }
    // The lower bound keeps the gradient's radius above zero when the core has shrunk to nothing.
    QRadialGradient fill(QPointF(), std::max(core, 0.1));
    fill.setColorAt(0, alpha(o));
    fill.setColorAt(1, alpha(o * 0.3));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QPointF(), core, core);
    p.setBrush(QColor::fromRgbF(1, 1, 1, float(o * 0.15)));
    p.drawEllipse(QPointF(0, -0.08 * d * s), 0.2 * d * s, 0.2 * d * s);
    p.restore();
}

void BreathingView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The targets are added again along with the shapes they cover, so a press is tested against
    // the layout last painted.
    taps_.clear();
    const Theme& t = theme();
    const QRectF r = QRectF(rect());
    const BreathingMachine& m = *machine_;
    const QColor secondary = t.textSecondary.color(), primary = t.textPrimary.color(), accent = t.accent.color();
    const auto toggle = [this] { machine_->toggleBreathing(); };
    // The machine counts finished cycles, so the one under way is one higher.
    const QString cycle = QStringLiteral("Cycle ") + QString::number(m.cycleCount() + 1);

    if (tileSize() == WidgetSize::small) {
        paintCircle(p, r.center(), 40);
        if (!m.isActive())
            Symbols::paint(p, QRectF(r.center().x() - 8, r.center().y() - 8, 16, 16), sym("play.fill"),
                           QColor::fromRgbF(1, 1, 1, 0.9f), 10);
        // The target reaches 12 beyond the circle's 40 on every side, for an easier tap.
        taps_.add(QRectF(r.center().x() - 32, r.center().y() - 32, 64, 64), toggle);
        return;
    }

    if (tileSize() == WidgetSize::wide) {
        // The row runs edge to edge inside the tile's padding, and the label may reach into the
        // circle's outermost ring (a faint glow at full size): the phase needs the room.
        const double d = 36, frame = d + 12;
        paintCircle(p, QPointF(frame / 2, r.center().y()), d);
        const double x = frame + 10;
        // Leaves 22 for the button and a gap of 4 before it: a tile 200 wide has x = 58 and w =
        // 116.
        const double w = r.width() - x - 22 - 4;
        const QFont small = TileText::font(9, QFont::Medium);
        const QString name = BreathingMachine::patternName(m.pattern());
        const double nw = QFontMetricsF(small).horizontalAdvance(name);
        // The cycle stands beside the pattern where both fit on the row, else on a line of its
        // own below it: the three lines still fit the tile's height, and nothing is cut.
        const bool cycleBeside = m.isActive() && nw + 6 + QFontMetricsF(small).horizontalAdvance(cycle) + 1 <= w;
        const bool cycleBelow = m.isActive() && !cycleBeside;
        // Half the height of the text block, which centres it: two lines take 20 + 12 = 32, three
        // take 34 + 12 = 46.
        const double top = r.center().y() - (cycleBelow ? 23 : 16);
        TileText::drawLine(p, QRectF(x, top, w, 17), BreathingMachine::phaseLabel(m.phase()),
                           TileText::font(13, QFont::DemiBold, Fonts::Design::rounded),
                           m.isActive() ? BreathingMachine::phaseColor(m.phase()) : secondary,
                           Qt::AlignLeft | Qt::AlignVCenter, 0.65);
        TileText::drawLine(p, QRectF(x, top + 20, std::min(nw + 1, w), 12), name, small, secondary);
        if (cycleBeside)
            TileText::drawLine(p, QRectF(x + nw + 6, top + 20, w - nw - 6, 12), cycle, small,
                               t.textSecondary.color(0.7));
        else if (cycleBelow)
            TileText::drawLine(p, QRectF(x, top + 34, w, 12), cycle, small, t.textSecondary.color(0.7));
        const QRectF button(r.right() - 22, r.center().y() - 11, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawEllipse(button);
        Symbols::paint(p, button, m.isActive() ? sym("stop.fill") : sym("play.fill"), Qt::white, 10);
        taps_.add(button, toggle);
        return;
    }

    // Large: chips, circle with labels, button.
    const double d = 68, frame = d + 10;
    // Chips, circle and button with their gaps, 132 in all. The block is centred but starts no
    // higher than 2, so on a short tile the overflow goes to the bottom.
    const double content = 18 + 6 + frame + 6 + 24;
    double y = std::max(2.0, r.center().y() - content / 2);
    const QList<BreathPattern> patterns{BreathPattern::calm, BreathPattern::box, BreathPattern::fourSevenEight};
    QList<double> widths;
    // Starts at minus one gap, since the loop adds a gap after the last chip too: three chips of
    // 40 give -6 + 3 * 46 = 132.
    double total = -6;
    for (BreathPattern pattern : patterns) {
        const bool current = pattern == m.pattern();
        // Measured in the weight it is drawn in, as the bold name of the current pattern is wider;
        // the 16 is padding, 8 on either side.
        const double w = QFontMetricsF(TileText::font(9, current ? QFont::Bold : QFont::Medium))
                             .horizontalAdvance(BreathingMachine::patternName(pattern)) + 16;
        widths << w;
        total += w + 6;
    }
    double x = r.center().x() - total / 2;
    for (int i = 0; i < patterns.size(); ++i) {
        const bool current = patterns[i] == m.pattern();
        const QRectF chip(x, y, widths[i], 18);
        p.setPen(Qt::NoPen);
        p.setBrush(current ? t.accent.color(0.25) : QColor::fromRgbF(1, 1, 1, 0.06f));
        p.drawRoundedRect(chip, 9, 9);
        TileText::drawLine(p, chip, BreathingMachine::patternName(patterns[i]),
                           TileText::font(9, current ? QFont::Bold : QFont::Medium), current ? primary : secondary,
                           Qt::AlignCenter);
        // Copied for the handler, which runs long after this loop has ended. The machine ignores
        // the choice while an exercise is active.
        const BreathPattern pattern = patterns[i];
        taps_.add(chip, [this, pattern] { machine_->setPattern(pattern); });
        x += widths[i] + 6;
    }
    y += 24;
    const QPointF centre(r.center().x(), y + frame / 2);
    paintCircle(p, centre, d);
    // The active label moves up to make room for the cycle line; the two together span from 14
    // above the centre to 13 below it.
    const double labelTop = centre.y() - (m.isActive() ? 14 : 7);
    TileText::drawLine(p, QRectF(r.left() + 4, labelTop, r.width() - 8, 14), BreathingMachine::phaseLabel(m.phase()),
                       TileText::font(11, QFont::DemiBold, Fonts::Design::rounded), m.isActive() ? Qt::white : secondary,
                       Qt::AlignCenter);
    if (m.isActive())
        TileText::drawLine(p, QRectF(r.left(), labelTop + 16, r.width(), 11), cycle, TileText::font(8, QFont::Medium),
                           secondary, Qt::AlignCenter);
    taps_.add(QRectF(centre.x() - frame / 2, centre.y() - frame / 2, frame, frame), toggle);
    y += frame + 6;
    const QRectF button(r.center().x() - 12, y, 24, 24);
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawEllipse(button);
    Symbols::paint(p, button, m.isActive() ? sym("stop.fill") : sym("play.fill"), Qt::white, 11);
    taps_.add(button, toggle);
}

void BreathingView::mousePressEvent(QMouseEvent* event)
{
    // In a preview the targets are not even tried, so the exercise cannot be started there; such
    // presses, and those that hit no target, go to the base class.
    if (!isPreview() && taps_.tap(event->position()))
        event->accept();
    else
        TileView::mousePressEvent(event);
}
