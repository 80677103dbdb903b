/*
 * Shows the battery's charge as a ring with a number, a pulsing bolt while charging and, on larger
 * tiles, texts and a charge bar. Readings from the constructor and tick() go through apply(),
 * which compares them with the previous snapshot and lays out or repaints only where something
 * changed. The ring and number are child widgets; paintEvent() draws the rest around the
 * rectangles that relayout() stored. The pulse is governed by updatePulse(), which has to run
 * after any change to the shown state, the charging state or the reduce motion setting.
 */
#include "Widgets/System/BatteryWidget.h"

#include "Theme/AppearanceSettings.h"
#include "Theme/Fonts.h"
#include "Theme/RingGauge.h"
#include "Theme/RollingNumber.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Platform/System/PowerSupplies.h"
#include "Widgets/System/SystemContext.h"
#include "Widgets/Kit/TileText.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {
const QColor kOrange(255, 159, 10);
const QColor kRed(255, 69, 58);
constexpr double kLineWidth = 6;
constexpr double kPulseSeconds = 0.9;
constexpr int kPulseFrameMs = 50; // the bolt's fade needs no more than 20 frames a second
constexpr double kInset = 12;     // header and bar keep clear of the tile's rounded edge

QFont numberFont() { return TileText::font(15, QFont::Bold, Fonts::Design::rounded); }
} // namespace

WidgetMetadata BatteryWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("battery");
    m.displayName = QStringLiteral("Battery");
    m.symbol = sym("battery.100");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::small;
    m.refresh = RefreshCadence::every(30);
    m.hasSettings = true;
    return m;
}

WidgetDefinition BatteryWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<BatteryWidgetView>();
    d.makeSettingsView = makeSettingsViewOf<BatterySettingsView>();
    return d;
}

// Only the exact value "theme" switches the mode on; any other stored value counts as dynamic.
bool BatteryWidget::themeMode(const std::optional<WidgetInstance>& instance)
{
    return TileView::option(instance, QString::fromLatin1(kColorModeKey), QStringLiteral("dynamic"))
        == QLatin1String("theme");
}

// The order decides. Theme mode and charging come before the level, so a battery at 10 percent on
// the charger shows the accent. An unknown level, held as a negative percent, has to be caught
// before the thresholds or it would count as red. After that 20 is red, 21 and 40 are orange and
// 41 is normal.
QColor BatteryWidget::resolveTint(const BatterySnapshot& s, const QColor& accent, const QColor& normal, bool theme)
{
    if (theme || s.isCharging)
        return accent;
    if (s.percent < 0)
        return normal;
    if (s.percent <= 20)
        return kRed;
    if (s.percent <= 40)
        return kOrange;
    return normal;
}

// Picks the first text that applies: a time estimate wins over "Fully charged", and an estimate
// below one minute counts as none. 125 minutes to full gives "2:05 to full". A battery plugged in
// at 100 percent with no estimate gives "Fully charged", and the rest fall back to the plain name.
QString BatteryWidget::detail(const BatterySnapshot& s)
{
    auto minutes = [](qint64 m) { return QString::asprintf("%d:%02d", int(m / 60), int(m % 60)); };
    if (s.isCharging && s.timeToFull >= 1)
        return minutes(s.timeToFull) + QStringLiteral(" to full");
    if (!s.isCharging && s.timeToEmpty >= 1)
        return minutes(s.timeToEmpty) + QStringLiteral(" left");
    if (s.isPluggedIn && s.percent > 99)
        return QStringLiteral("Fully charged");
    return QStringLiteral("Battery");
}

// A negative percent means the level is unknown: the ring and bar get 0 here while numberText()
// shows a dash instead of a number.
double BatteryWidget::fraction(const BatterySnapshot& s) { return s.percent < 0 ? 0.0 : double(s.percent) / 100.0; }

QString BatteryWidget::numberText(const BatterySnapshot& s)
{
    return s.percent < 0 ? QStringLiteral("—") : QString::number(s.percent);
}

// Keeps a visible stub of 4 pixels at low levels without leaving the track. With 200 available, a
// fraction of 0.5 gives 100, 0.01 gives 4 instead of 2, and 1.2 is cut to 200. A track narrower
// than 4 is filled completely, a negative width gives 0, and a fraction that isn't finite is
// treated as 0.
double BatteryWidget::barWidth(double available, double fraction)
{
    const double w = std::isfinite(fraction) ? available * fraction : 0.0;
    return std::clamp(std::max(4.0, w), 0.0, std::max(available, 0.0));
}

// ----------------------------------------------------------------------------------------------

BatteryWidgetView::BatteryWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                     QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
    , pulseClock_(env.steadyClock)
{
    const Theme& t = theme();
    ring_ = new RingGauge(0, kLineWidth, t.textPrimary.color(), t.textSecondary.color(0.2), env.appearance, this);
    number_ = new RollingNumber(QString(), numberFont(), t.textPrimary.color(), env.appearance, this);
    pulse_.setInterval(kPulseFrameMs);
    connect(&pulse_, &QTimer::timeout, this, [this] {
        // Ease in and out between 0.35 and 1.0, there and back every 0.9 s each way.
        const double phase = std::fmod(pulseClock_.elapsed() / 1000.0 / kPulseSeconds, 2.0);
        // Folds the phase, which runs from 0 to 2, into a rise and a fall. After 1350 ms the phase
        // is 1.5 and x is 0.5, halfway back, where the opacity is 0.675.
        const double x = phase <= 1.0 ? phase : 2.0 - phase;
        boltOpacity_ = 0.35 + 0.65 * QEasingCurve(QEasingCurve::InOutSine).valueForProgress(x);
        // Repaints just the bolt's strip, as nothing else changes between frames.
        update(boltRect_.toAlignedRect());
    });
    if (env.appearance)
        connect(env.appearance, &AppearanceSettings::reduceMotionChanged, this, &BatteryWidgetView::updatePulse);
    // Needs the ring and number created above. Without a power supply source the tile starts from
    // the no-battery snapshot, so the later code has a snapshot to work with in either case.
    apply(systemOf(env).powerSupplies ? BatteryReader::read(*systemOf(env).powerSupplies) : BatterySnapshot::noBattery());
    setTicking(true);
}

BatteryWidgetView::~BatteryWidgetView() { pulse_.stop(); }

double BatteryWidgetView::ringDiameter() const
{
    switch (tileSize()) {
    case WidgetSize::small:
    case WidgetSize::wide: return 40;
    case WidgetSize::large: return 68;
    default: return 54;
    }
}

QColor BatteryWidgetView::tint() const
{
    return BatteryWidget::resolveTint(snapshot_, theme().accent.color(), theme().textPrimary.color(),
                                      BatteryWidget::themeMode(instance()));
}

void BatteryWidgetView::tick(const QDateTime&)
{
    // The first reading was taken when the tile was built; a preview keeps it.
    if (isPreview() || !isShown() || !systemOf(env()).powerSupplies)
        return;
    apply(BatteryReader::read(*systemOf(env()).powerSupplies));
}

// Takes over a reading. The previous snapshot is copied first so the comparisons below can tell
// what changed, and the new one is stored before tint(), relayout() and updatePulse(), which all
// read it.
void BatteryWidgetView::apply(const BatterySnapshot& next)
{
    // The first reading may equal the default snapshot, so it forces the layout and repaint that
    // the comparisons would skip.
    const bool first = !applied_;
    const BatterySnapshot before = snapshot_;
    snapshot_ = next;
    applied_ = true;
    number_->setText(BatteryWidget::numberText(snapshot_));
    if (ring_->value() != BatteryWidget::fraction(snapshot_))
        ring_->setValue(BatteryWidget::fraction(snapshot_));
    ring_->setColors(tint(), theme().textSecondary.color(0.2));
    // Of the snapshot, only the charging state affects the layout, through the room kept for the
    // bolt.
    if (first || before.isCharging != snapshot_.isCharging)
        relayout();
    updatePulse();
    if (first || before != snapshot_)
        update();
}

void BatteryWidgetView::themeChanged()
{
    ring_->setColors(tint(), theme().textSecondary.color(0.2));
    number_->setColor(theme().textPrimary.color());
}

// The colour mode is stored in the instance and read by tint(), so a changed setting recolours the
// ring the same way a new theme does.
void BatteryWidgetView::instanceChanged() { themeChanged(); }

void BatteryWidgetView::appeared()
{
    // Set before the call, because updatePulse() decides by this flag.
    shown_ = true;
    updatePulse();
}

void BatteryWidgetView::disappeared()
{
    shown_ = false;
    updatePulse();
}

// Brings the timer in line with the current state and may be called at any time. It acts only on a
// change, so a new reading during charging doesn't restart the clock and make the fade jump.
void BatteryWidgetView::updatePulse()
{
    // The bolt pulses only on a charging tile on screen, and never with reduce motion.
    const bool run = shown_ && snapshot_.isCharging && !AppearanceSettings::reducesMotion(env().appearance);
    if (run && !pulse_.isActive()) {
        pulseClock_.start();
        pulse_.start();
    } else if (!run && pulse_.isActive()) {
        pulse_.stop();
    }
    // The timer can stop in the middle of a fade. Full opacity is restored so that a bolt still
    // shown, as with reduce motion on a charging tile, doesn't stay dim.
    if (!run && boltOpacity_ != 1.0) {
        boltOpacity_ = 1.0;
        update(boltRect_.toAlignedRect());
    }
}

void BatteryWidgetView::resizeEvent(QResizeEvent*) { relayout(); }

// Places the ring for the tile size, then centres the bolt and number inside it. The gaps used
// here are repeated in paintEvent(), so the two have to change together.
void BatteryWidgetView::relayout()
{
    const double d = ringDiameter();
    const QFontMetricsF numberMetrics(numberFont());
    // Without charging the bolt takes no height, which leaves the number alone in the middle of
    // the ring.
    const double boltHeight = snapshot_.isCharging ? 12 : 0;
    QPointF ringTopLeft;
    switch (tileSize()) {
    case WidgetSize::wide: {
        // Measures fixed texts rather than the current detail line, so the ring doesn't shift
        // sideways as the remaining time changes.
        const QFontMetricsF title(TileText::font(11, QFont::DemiBold));
        const QFontMetricsF detail(TileText::font(9, QFont::Medium));
        // The text column takes what it needs, up to what the tile leaves beside the ring.
        const double textWidth = std::min(width() - d - 8 - 2 * 6.0,
                                          std::max(title.horizontalAdvance(QStringLiteral("Battery")),
                                                   detail.horizontalAdvance(QStringLiteral("Fully charged"))) + 1);
        // On a tile 160 wide with a text column of 60, ring, gap and text make 108, so the ring
        // starts at 26.
        ringTopLeft = QPointF((width() - (d + 8 + textWidth)) / 2, (height() - d) / 2);
        break;
    }
    case WidgetSize::large: {
        const double header = QFontMetricsF(TileText::font(11, QFont::DemiBold, Fonts::Design::rounded)).height();
        const double detail = QFontMetricsF(TileText::font(10, QFont::Medium)).height();
        // From top to bottom: header, ring, detail line and the bar of 5, with gaps of 8. With a
        // header of 14 and a detail line of 12 the column is 123 high; on a tile 160 high it
        // starts at 18.5 and the ring at 40.5.
        const double column = header + 8 + d + 8 + detail + 8 + 5;
        ringTopLeft = QPointF((width() - d) / 2, (height() - column) / 2 + header + 8);
        break;
    }
    default:
        ringTopLeft = QPointF((width() - d) / 2, (height() - d) / 2);
    }
    ringRect_ = QRectF(ringTopLeft, QSizeF(d, d));
    ring_->setGeometry(ringRect_.toAlignedRect());
    // With the bolt's 12 and a number 18 high the stack is 30, so it starts 15 above the ring's
    // centre and the number 3 above it.
    const double stack = boltHeight + numberMetrics.height();
    const double top = ringRect_.center().y() - stack / 2;
    boltRect_ = QRectF(ringRect_.left(), top, d, boltHeight);
    number_->setGeometry(
        QRectF(ringRect_.left() + kLineWidth, top + boltHeight, d - 2 * kLineWidth, numberMetrics.height()).toAlignedRect());
}

void BatteryWidgetView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Theme& t = theme();
    const QColor secondary = t.textSecondary.color();
    if (snapshot_.isCharging) {
        QColor bolt = t.accent.color();
        // Multiplied rather than set, so a translucent accent keeps its own alpha during the
        // pulse.
        bolt.setAlphaF(bolt.alphaF() * boltOpacity_);
        Symbols::paint(p, boltRect_, sym("bolt.fill"), bolt, 10);
    }
    const QString detail = BatteryWidget::detail(snapshot_);
    if (tileSize() == WidgetSize::wide) {
        const QFont title = TileText::font(11, QFont::DemiBold);
        const QFont detailFont = TileText::font(9, QFont::Medium);
        const double th = QFontMetricsF(title).height();
        const double dh = QFontMetricsF(detailFont).height();
        // The same gap of 8 that relayout() left between ring and text; the width below is held at
        // 0 or more on a tile with no room left.
        const double x = ringRect_.right() + 8;
        const double y = (height() - (th + 3 + dh)) / 2;
        const double w = std::max(0.0, width() - x - 4);
        TileText::drawLine(p, QRectF(x, y, w, th), QStringLiteral("Battery"), title, t.textPrimary.color());
        TileText::drawLine(p, QRectF(x, y + th + 3, w, dh), detail, detailFont, secondary);
        return;
    }
    if (tileSize() != WidgetSize::large)
        return;
    // Header: the symbol and "Battery" at the leading edge, the power source at the trailing edge.
    const QFont headerFont = TileText::font(11, QFont::DemiBold, Fonts::Design::rounded);
    const double hh = QFontMetricsF(headerFont).height();
    // Works upward from the ring by the gap that relayout() put under the header; the detail line
    // and bar are placed downward from the ring's bottom edge in the same way.
    const double hy = ringRect_.top() - 8 - hh;
    const double left = kInset, right = width() - kInset;
    Symbols::paint(p, QRectF(left, hy, 14, hh), sym(snapshot_.isCharging ? "bolt.fill" : "battery.100"), secondary, 12);
    TileText::drawLine(p, QRectF(left + 17, hy, (right - left) / 2, hh), QStringLiteral("Battery"), headerFont, secondary);
    TileText::drawLine(p, QRectF(left + (right - left) / 2, hy, (right - left) / 2, hh),
                       snapshot_.isPluggedIn ? QStringLiteral("Plugged in") : QStringLiteral("On battery"),
                       TileText::font(9, QFont::Bold, Fonts::Design::rounded),
                       snapshot_.isCharging ? t.accent.color() : secondary, Qt::AlignRight | Qt::AlignVCenter);
    // Detail line under the ring, then the charge bar.
    const QFont detailFont = TileText::font(10, QFont::Medium);
    const double dh = QFontMetricsF(detailFont).height();
    const double dy = ringRect_.bottom() + 8;
    TileText::drawLine(p, QRectF(left, dy, right - left, dh), detail, detailFont, secondary, Qt::AlignCenter);
    // The radius of 2.5 used below is half this height, which makes the ends of the track round.
    const QRectF track(left, dy + dh + 8, right - left, 5);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, 2.5, 2.5);
    p.fillPath(trackPath, t.textSecondary.color(0.16));
    // The bar follows the ring's colour, including the low-level and theme mode rules, at 85
    // percent of its alpha.
    QColor fill = tint();
    fill.setAlphaF(fill.alphaF() * 0.85);
    QPainterPath fillPath;
    // At 0 percent or an unknown level barWidth() still returns its minimum, so a short stub shows
    // at the left end.
    fillPath.addRoundedRect(QRectF(track.topLeft(), QSizeF(BatteryWidget::barWidth(track.width(), BatteryWidget::fraction(snapshot_)), 5)), 2.5, 2.5);
    p.fillPath(fillPath, fill);
}

// ----------------------------------------------------------------------------------------------

BatterySettingsView::BatterySettingsView(const TileContext& env, WidgetInstance instance,
                                         WidgetDefinition::Commit commit, QWidget* parent)
    : TileSettingsView(env, std::move(instance), std::move(commit), QStringLiteral("Battery Settings"), parent)
{
    // Uses the key that themeMode() reads, and "theme" has to match the value compared there. The
    // last argument is the same "dynamic" that themeMode() passes along with the key, so dialog
    // and tile agree.
    addPicker(QStringLiteral("Color:"), QString::fromLatin1(BatteryWidget::kColorModeKey),
              {{QStringLiteral("Dynamic"), QStringLiteral("dynamic")}, {QStringLiteral("Theme"), QStringLiteral("theme")}},
              QStringLiteral("dynamic"));
}
