/*
 * Shows CPU load and memory share as ring gauges, with a load chart and a caption on the large
 * tile. Each tick that is not skipped takes a reading into snapshot_, and refresh() pushes it to
 * the child widgets. relayout() gives the children their geometry and stores the caption
 * rectangles, which paintEvent() uses to draw the text itself. ram_ and chart_ stay null on sizes
 * that lack them, and the later methods test these pointers instead of the size.
 */
#include "Widgets/System/SystemWidget.h"

#include "Platform/Core/CheckedConversion.h"
#include "Platform/System/SystemCounters.h"
#include "Theme/Sparkline.h"
#include "Widgets/Kit/PercentRing.h"
#include "Theme/Theme.h"
#include "Theme/Symbols.h"
#include "Widgets/System/SystemContext.h"

#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

WidgetMetadata SystemWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("system");
    m.displayName = QStringLiteral("CPU / RAM");
    m.symbol = sym("cpu");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::every(2);
    return m;
}

QString SystemWidget::ringText(double value)
{
    // Truncation keeps a ring from showing a percentage not yet reached: 0.876 gives 87, and 0.999
    // gives 99 rather than 100.
    return QString::number(CheckedConversion::clampedInt(std::trunc(value * 100), 0, 100, 0));
}

QColor SystemWidget::tint(double value, const Theme& theme)
{
    // NaN compares false with everything, so without the isnan test it would fall through both
    // limits and come out red. The limits belong to the upper band: exactly 0.7 is orange and
    // exactly 0.9 is red.
    if (value < 0.7 || std::isnan(value))
        return theme.accent.color();
    if (value < 0.9)
        return QColor(255, 149, 0);
    return QColor(255, 59, 48);
}

QString SystemWidget::ramDetail(double memUsed, std::uint64_t physicalBytes)
{
    // For 17,179,869,184 bytes the total is about 17.18, printed as "17"; a share of 0.5 then
    // prints as "8.6".
    const double total = double(physicalBytes) / 1e9;
    return QString::asprintf("RAM %.1f / %.0f GB", memUsed * total, total);
}

WidgetDefinition SystemWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<SystemWidgetView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

namespace {
constexpr double kRingSize = 50;
constexpr double kRingLabelGap = 4;
constexpr double kLabelSize = 10;
constexpr double kChartHeight = 30;
constexpr double kChartInset = 4;
constexpr double kLargeSpacing = 8;
// A tick this soon after the previous reading (the tile being shown right after it was built)
// takes no reading: a difference over a few milliseconds says nothing about the load.
constexpr double kCloseReading = 0.2;

QColor trackColor(const Theme& t)
{
    return t.textSecondary.color(0.2);
}
} // namespace

// The reader gets a shared_ptr built on an empty owner, so it points at the counters without
// owning or deleting them. The counters must therefore outlive this view and the readers made from
// the same pointer.
SystemWidgetView::SystemWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                   QWidget* parent)
    : TileView(env, size, std::move(instance), parent),
      reader_(std::shared_ptr<SystemCounters>(std::shared_ptr<void>(), systemOf(env).systemCounters)),
      cpuLabel_(TileText::font(kLabelSize, QFont::Medium)),
      ramLabel_(TileText::font(kLabelSize, QFont::Medium)),
      detail_(TileText::font(kLabelSize, QFont::Medium))
{
    cpuLabel_.setText(QStringLiteral("CPU"));
    ramLabel_.setText(QStringLiteral("RAM"));
    // The gauges and the chart have this view as parent, so Qt deletes them with it.
    cpu_ = new PercentRing(env.appearance, this);
    if (size != WidgetSize::small)
        ram_ = new PercentRing(env.appearance, this);
    if (size != WidgetSize::small && size != WidgetSize::wide)
        chart_ = new Sparkline({}, QColor(), env.appearance, this);
    // The children get the initial snapshot now, so they have text and colours before the first
    // tick.
    refresh();
    setTicking(true);
}

void SystemWidgetView::tick(const QDateTime&)
{
    if (systemOf(env()).systemCounters) {
        const double now = systemOf(env()).systemCounters->uptimeSeconds();
        // A negative lastReading_ means there is no earlier reading to compare with, and a clock
        // that went backwards also lets the reading through. With a last reading at 100.00, a tick
        // at 100.05 is skipped and one at 102.00 is taken.
        if (lastReading_ >= 0 && now >= lastReading_ && now - lastReading_ < kCloseReading)
            return;
        // Stored for accepted ticks alone, so skipped ones do not push the waiting time further
        // out.
        lastReading_ = now;
    }
    snapshot_ = reader_.read();
    refresh();
}

void SystemWidgetView::disappeared()
{
    // Shown again, the tile starts afresh as a new one does: its first reading is not the
    // average over the time it was away.
    reader_ = SystemReader(reader_.counters());
    snapshot_ = {};
    // Back to the "no reading" mark, so the next tick reads however soon it comes.
    lastReading_ = -1;
}

void SystemWidgetView::themeChanged()
{
    refresh();
}

void SystemWidgetView::refresh()
{
    const Theme& t = theme();
    cpu_->set(snapshot_.cpu, SystemWidget::ringText(snapshot_.cpu), SystemWidget::tint(snapshot_.cpu, t), trackColor(t),
              t.textPrimary.color());
    if (ram_)
        ram_->set(snapshot_.memUsed, SystemWidget::ringText(snapshot_.memUsed), SystemWidget::tint(snapshot_.memUsed, t),
                  trackColor(t), t.textPrimary.color());
    if (chart_) {
        chart_->setValues(std::vector<double>(reader_.cpuHistory().begin(), reader_.cpuHistory().end()));
        chart_->setColor(t.accent.color());
        // The caption is painted by this view, not by a child, so a changed text needs an update()
        // of its own. Comparing first avoids repainting for the same text.
        const QString before = detail_.text();
        detail_.setText(SystemWidget::ramDetail(snapshot_.memUsed, reader_.physicalMemory()));
        if (detail_.text() != before)
            update(detailRect_.toAlignedRect());
    }
}

void SystemWidgetView::resizeEvent(QResizeEvent*)
{
    relayout();
}

void SystemWidgetView::relayout()
{
    const double w = width();
    const double h = height();
    const double labelH = cpuLabel_.height();
    // One ring with its label under it; the ring gives way when the tile is too low for both.
    auto unitHeight = [&](double ring) { return ring + kRingLabelGap + labelH; };
    double ring = kRingSize;
    double stackH = 0;
    if (chart_)
        stackH = kLargeSpacing + kChartHeight + kLargeSpacing + detail_.height();
    // The ring takes the height left after the chart stack, the gap and the label, between 16 and
    // 50. With a height of 60, a label of 13 and no chart it becomes 60 - 4 - 13 = 43.
    ring = std::max(16.0, std::min(ring, h - stackH - kRingLabelGap - labelH));
    const double spacing = tileSize() == WidgetSize::wide ? 16 : 20;
    const int rings = ram_ ? 2 : 1;
    // The width limit comes last and can push the ring below 16. On a wide tile of width 100, two
    // rings get (100 - 16) / 2 = 42 each.
    ring = std::min(ring, (w - spacing * (rings - 1)) / rings);
    const double rowW = rings * ring + (rings - 1) * spacing;
    const double total = unitHeight(ring) + stackH;
    double y = (h - total) / 2;
    double x = (w - rowW) / 2;
    cpu_->setGeometry(QRectF(x, y, ring, ring).toRect());
    // The label box reaches half a spacing past the ring on both sides, so two neighbouring boxes
    // meet exactly without overlapping.
    cpuLabelRect_ = QRectF(x - spacing / 2, y + ring + kRingLabelGap, ring + spacing, labelH);
    if (ram_) {
        x += ring + spacing;
        ram_->setGeometry(QRectF(x, y, ring, ring).toRect());
        ramLabelRect_ = QRectF(x - spacing / 2, y + ring + kRingLabelGap, ring + spacing, labelH);
    }
    y += unitHeight(ring);
    if (chart_) {
        y += kLargeSpacing;
        chart_->setGeometry(QRectF(kChartInset, y, w - 2 * kChartInset, kChartHeight).toRect());
        y += kChartHeight + kLargeSpacing;
        detailRect_ = QRectF(0, y, w, detail_.height());
    }
}

void SystemWidgetView::paintEvent(QPaintEvent* event)
{
    // The rings' frames repaint bits of the tile many times a second: only the captions they
    // reach are drawn again.
    const QRectF exposed = QRectF(event->rect()).adjusted(-4, -4, 4, 4);
    const bool cpu = exposed.intersects(cpuLabelRect_);
    const bool ram = ram_ && exposed.intersects(ramLabelRect_);
    const bool detail = chart_ && exposed.intersects(detailRect_);
    // Leaves before a painter is made when the exposed area holds no caption; the rings and the
    // chart are separate child widgets.
    if (!cpu && !ram && !detail)
        return;
    QPainter p(this);
    const Theme& t = theme();
    const QColor secondary = t.textSecondary.color();
    if (cpu)
        cpuLabel_.draw(p, cpuLabelRect_, secondary, Qt::AlignCenter);
    if (ram)
        ramLabel_.draw(p, ramLabelRect_, secondary, Qt::AlignCenter);
    if (detail)
        detail_.draw(p, detailRect_, secondary, Qt::AlignCenter);
}
