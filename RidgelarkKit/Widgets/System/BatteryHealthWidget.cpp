/*
 * Shows a battery's remaining health as a ring with a number inside, and draws the texts around
 * them by hand. Both the constructor and appeared() take a reading and pass it to apply(), which
 * stores it, updates the two child widgets, recolours, lays out and repaints. relayout() leaves
 * its results in ringRect_ and percentRect_, and paintEvent() places its texts from these, so the
 * layout has to be current before a paint. An empty snapshot hides both children and turns the
 * paint into a centred notice.
 */
#include "Widgets/System/BatteryHealthWidget.h"

#include "Platform/System/PowerSupplies.h"
#include "Theme/Fonts.h"
#include "Theme/RingGauge.h"
#include "Theme/RollingNumber.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/System/SystemContext.h"
#include "Widgets/Kit/TileText.h"

#include <QPainter>
#include <algorithm>

namespace {
const QColor kOrange(255, 159, 10);
const QColor kRed(255, 69, 58);
constexpr double kLineWidth = 6;
} // namespace

WidgetMetadata BatteryHealthWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("batteryhealth");
    m.displayName = QStringLiteral("Battery Health");
    m.symbol = sym("cross.case.fill");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::small;
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition BatteryHealthWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<BatteryHealthView>();
    return d;
}

QColor BatteryHealthWidget::conditionColor(qint64 h, const QColor& accent)
{
    if (h >= 80)
        return accent;
    if (h >= 60)
        return kOrange;
    return kRed;
}

QString BatteryHealthWidget::cyclesText(qint64 cycles)
{
    // The cast makes the argument exactly the type that %lld reads.
    return QString::asprintf("%lld", static_cast<long long>(cycles)) + QStringLiteral(" cycles");
}

// ----------------------------------------------------------------------------------------------

BatteryHealthView::BatteryHealthView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                     QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    const Theme& t = theme();
    ring_ = new RingGauge(0, kLineWidth, t.accent.color(), t.textSecondary.color(0.2), env.appearance, this);
    number_ = new RollingNumber(QString(), numberFont(), t.textPrimary.color(), env.appearance, this);
    // Comes last because apply() uses both children. Without a power supply source the snapshot is
    // empty, which looks the same as having no battery.
    apply(systemOf(env).powerSupplies ? BatteryHealthReader::read(*systemOf(env).powerSupplies) : std::nullopt);
}

// Used both to create the number and to measure it in relayout(), so the space reserved matches
// the text drawn.
QFont BatteryHealthView::numberFont() const
{
    return TileText::font(tileSize() == WidgetSize::small ? 14 : 16, QFont::Bold, Fonts::Design::rounded);
}

void BatteryHealthView::appeared()
{
    if (systemOf(env()).powerSupplies)
        apply(BatteryHealthReader::read(*systemOf(env()).powerSupplies));
}

// Takes over a reading, or its absence. Without one the children are only hidden and keep their
// old values. The layout is redone each time because the width of the cycle text decides where the
// ring sits on wider tiles. A health of 87 gives the text "87" and a ring value of 0.87.
void BatteryHealthView::apply(std::optional<BatteryHealthSnapshot> next)
{
    snapshot_ = next;
    ring_->setVisible(snapshot_.has_value());
    number_->setVisible(snapshot_.has_value());
    if (snapshot_) {
        number_->setText(QString::number(snapshot_->healthPercent));
        ring_->setValue(double(snapshot_->healthPercent) / 100.0);
    }
    themeChanged();
    relayout();
    update();
}

void BatteryHealthView::themeChanged()
{
    const Theme& t = theme();
    // Without a snapshot the 0 yields red, which is not seen because apply() has hidden the ring.
    ring_->setColors(BatteryHealthWidget::conditionColor(snapshot_ ? snapshot_->healthPercent : 0, t.accent.color()),
                     t.textSecondary.color(0.2));
    number_->setColor(t.textPrimary.color());
}

void BatteryHealthView::resizeEvent(QResizeEvent*) { relayout(); }

// Centres the ring, together with its text column where there is one, and stacks the number and
// percent sign inside it.
void BatteryHealthView::relayout()
{
    const double d = diameter();
    double side = 0;
    if (tileSize() != WidgetSize::small && snapshot_) {
        const QFontMetricsF a(TileText::font(10, QFont::DemiBold));
        const QFontMetricsF b(TileText::font(10));
        // The column is as wide as the wider of its two lines, rounded up with one pixel to spare.
        // It stays 0 on small tiles and without a battery, which also drops the gap of 10 below.
        side = std::ceil(std::max(a.horizontalAdvance(QStringLiteral("Health")),
                                  b.horizontalAdvance(BatteryHealthWidget::cyclesText(snapshot_->cycleCount)))) + 1;
    }
    const double total = d + (side > 0 ? 10 + side : 0);
    // On a tile 160 wide with a ring of 54 and a column of 60, the total is 124 and the ring
    // starts at 18. The lower bound of 0 keeps the ring's left edge inside a tile too narrow for
    // both.
    ringRect_ = QRectF(std::max(0.0, (width() - total) / 2), (height() - d) / 2, d, d);
    ring_->setGeometry(ringRect_.toAlignedRect());
    const double nh = QFontMetricsF(numberFont()).height();
    const double ph = QFontMetricsF(TileText::font(8, QFont::Medium)).height();
    // The percent line overlaps the number's box by one pixel, hence the -1 here and in
    // percentRect_. With heights of 20 and 10 the stack is 29 high and starts 14.5 above the
    // ring's centre.
    const double top = ringRect_.center().y() - (nh - 1 + ph) / 2;
    // Inset by the stroke on both sides so the digits stay clear of the ring: 42 of 54 pixels
    // remain.
    number_->setGeometry(QRectF(ringRect_.left() + kLineWidth, top, d - 2 * kLineWidth, nh).toAlignedRect());
    percentRect_ = QRectF(ringRect_.left(), top + nh - 1, d, ph);
}

void BatteryHealthView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Theme& t = theme();
    const QColor secondary = t.textSecondary.color();
    if (!snapshot_) {
        const QFont font = TileText::font(9);
        const double sh = 20, th = QFontMetricsF(font).height();
        // Symbol, a gap of 3 and the text line are centred as one block: at a height of 100 and a
        // line of 12 it starts at 32.5.
        const double top = (height() - (sh + 3 + th)) / 2;
        Symbols::paint(p, QRectF(0, top, width(), sh), sym("cross.case"), secondary, 15);
        TileText::drawLine(p, QRectF(2, top + sh + 3, width() - 4, th), QStringLiteral("No battery"), font, secondary,
                           Qt::AlignCenter);
        return;
    }
    // The number itself is a child widget, so only its percent sign is painted here.
    TileText::drawLine(p, percentRect_, QStringLiteral("%"), TileText::font(8, QFont::Medium), secondary, Qt::AlignCenter);
    if (tileSize() == WidgetSize::small)
        return;
    const QFont a = TileText::font(10, QFont::DemiBold);
    const QFont b = TileText::font(10);
    const double ah = QFontMetricsF(a).height(), bh = QFontMetricsF(b).height();
    // QRectF::right() is the true edge, x plus width, so this gap equals the 10 that relayout()
    // counted in.
    const double x = ringRect_.right() + 10;
    const double y = (height() - (ah + 2 + bh)) / 2;
    const double w = std::max(0.0, width() - x - 4);
    TileText::drawLine(p, QRectF(x, y, w, ah), QStringLiteral("Health"), a, secondary);
    TileText::drawLine(p, QRectF(x, y + ah + 2, w, bh), BatteryHealthWidget::cyclesText(snapshot_->cycleCount), b,
                       secondary);
}
