/*
 * Draws CPU and memory history as two overlaid lines with a legend above and a grid behind. The
 * data comes from a shared SystemHistoryStore: its signals update the charts and the legend while
 * following_ is set, and readHistory() catches up when the tile appears. refresh() sets the legend
 * values and calls relayout() when their length changes. relayout() then places the children and
 * stores the rectangles that paintEvent() uses for dots, labels and grid.
 */
#include "Widgets/System/UsageGraphWidget.h"

#include "Platform/Core/CheckedConversion.h"
#include "Services/System/SystemHistoryStore.h"
#include "Theme/RollingNumber.h"
#include "Theme/Sparkline.h"
#include "Theme/Theme.h"
#include "Theme/Symbols.h"
#include "Widgets/System/SystemContext.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

WidgetMetadata UsageGraphWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("usagegraph");
    m.displayName = QStringLiteral("CPU / RAM Graph");
    m.symbol = sym("chart.xyaxis.line");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large, WidgetSize::banner, WidgetSize::wideTall, WidgetSize::huge};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::every(2);
    return m;
}

QString UsageGraphWidget::legendText(double value)
{
    // The text runs from "0%" to "100%", two to four characters, and refresh() relies on that
    // length to decide about a new layout.
    return QString::number(CheckedConversion::clampedInt(value * 100, 0, 100, 0)) + QLatin1Char('%');
}

double UsageGraphWidget::labelCentreY(double f, double height)
{
    const double y = (1 - f) * height;
    // Keeps the centre 6 from both edges: at height 100 the fractions 1, 0.5 and 0 give 6, 50 and
    // 94. Below a height of 12 the two bounds cross and the lower edge wins, a case in which
    // std::clamp would be undefined.
    return std::min(std::max(y, 6.0), height - 6);
}

WidgetDefinition UsageGraphWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<UsageGraphView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

namespace {
constexpr double kStackSpacing = 6;
constexpr double kLegendSpacing = 8;
constexpr double kEntrySpacing = 4;
constexpr double kDot = 5;
constexpr double kNumberSize = 11;
// From top to bottom. gridTexts_ and gridLabels() both follow this order and are paired by index,
// so a new fraction also needs room in gridTexts_ and a higher loop count in the constructor.
constexpr double kGridFractions[] = {1.0, 0.5, 0.0};

std::vector<double> values(const QList<double>& list)
{
    return std::vector<double>(list.begin(), list.end());
}
} // namespace

// Members are initialised in the order the class declares them, not the order of this list. The
// stacking of the two charts therefore depends on ramChart_ being declared before cpuChart_.
UsageGraphView::UsageGraphView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                               QWidget* parent)
    : TileView(env, size, std::move(instance), parent),
      cpuValue_(new RollingNumber(QStringLiteral("0%"), Fonts::rounded(kNumberSize, QFont::Bold), Qt::white,
                                  env.appearance, this)),
      ramValue_(new RollingNumber(QStringLiteral("0%"), Fonts::rounded(kNumberSize, QFont::Bold), Qt::white,
                                  env.appearance, this)),
      // The CPU line lies over the memory line: built later, it is drawn later.
      ramChart_(new Sparkline({}, UsageGraphWidget::ramColor(), env.appearance, this)),
      cpuChart_(new Sparkline({}, QColor(), env.appearance, this)),
      cpuLabel_(TileText::font(9, QFont::DemiBold)),
      ramLabel_(TileText::font(9, QFont::DemiBold))
{
    for (int i = 0; i < 3; ++i) {
        gridTexts_[i] = TextLine(TileText::font(7, QFont::Medium));
        gridTexts_[i].setText(QString::number(int(kGridFractions[i] * 100)));
    }
    cpuLabel_.setText(QStringLiteral("CPU"));
    ramLabel_.setText(QStringLiteral("RAM"));
    cpuValue_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ramValue_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // No readings of its own: it follows the shared history (three notices per sample).
    if (SystemHistoryStore* history = systemOf(env).systemHistory) {
        // The connections last as long as the view, and the flag decides whether a notice is acted
        // on. A tile that is not following does no work per sample.
        connect(history, &SystemHistoryStore::snapshotChanged, this, [this] {
            if (following_)
                refresh();
        });
        connect(history, &SystemHistoryStore::cpuHistoryChanged, this, [this, history] {
            if (following_)
                cpuChart_->setValues(values(history->cpuHistory()));
        });
        connect(history, &SystemHistoryStore::memHistoryChanged, this, [this, history] {
            if (following_)
                ramChart_->setValues(values(history->memHistory()));
        });
    }
    // Fills the charts and the legend at once, without waiting for a notice or for appeared().
    readHistory();
}

void UsageGraphView::readHistory()
{
    if (SystemHistoryStore* history = systemOf(env()).systemHistory) {
        cpuChart_->setValues(values(history->cpuHistory()));
        ramChart_->setValues(values(history->memHistory()));
    }
    // Runs without a store too, so the legend and the colours are still set, from a default
    // snapshot.
    refresh();
}

void UsageGraphView::appeared()
{
    // A repeated call while already following changes nothing.
    if (following_)
        return;
    following_ = true;
    // Notices were ignored while the tile was away, so the whole history is read again instead of
    // waiting for the next sample.
    readHistory();
}

void UsageGraphView::disappeared()
{
    following_ = false;
}

void UsageGraphView::themeChanged()
{
    refresh();
}

void UsageGraphView::refresh()
{
    const Theme& t = theme();
    const SystemSnapshot s = systemOf(env()).systemHistory ? systemOf(env()).systemHistory->snapshot() : SystemSnapshot{};
    const QString cpu = UsageGraphWidget::legendText(s.cpu);
    const QString ram = UsageGraphWidget::legendText(s.memUsed);
    // Must be compared before the texts are replaced. Going from "9%" to "10%" moves what follows
    // and needs a layout; going from "41%" to "42%" keeps the present one.
    const bool relayoutNeeded = cpu.size() != cpuValue_->text().size() || ram.size() != ramValue_->text().size();
    cpuValue_->setText(cpu);
    ramValue_->setText(ram);
    cpuValue_->setColor(t.textPrimary.color());
    ramValue_->setColor(t.textPrimary.color());
    // The memory line is not recoloured, because its colour was fixed when it was built.
    cpuChart_->setColor(t.accent.color());
    if (relayoutNeeded)
        relayout();
}

double UsageGraphView::legendWidth(const TextLine& label, const RollingNumber* number) const
{
    // Measured with the same font the numbers were built with, plus 2 of slack.
    const double numberW = QFontMetricsF(Fonts::rounded(kNumberSize, QFont::Bold)).horizontalAdvance(number->text()) + 2;
    // With a label of 20 and a number of 22 this is 5 + 4 + 20 + 4 + 24 = 57.
    return kDot + kEntrySpacing + label.naturalWidth() + kEntrySpacing + numberW;
}

double UsageGraphView::placeLegend(double x, double y, double rowH, RollingNumber* number, QRectF& dotRect,
                                   QRectF& labelRect, const TextLine& label)
{
    const double width = legendWidth(label, number);
    dotRect = QRectF(x, y + (rowH - kDot) / 2, kDot, kDot);
    x += kDot + kEntrySpacing;
    labelRect = QRectF(x, y, label.naturalWidth() + 1, rowH);
    x += label.naturalWidth() + kEntrySpacing;
    // The number takes what remains of the entry's width: 57 - 33 = 24 in the case of a 20 wide
    // label. The aligned rectangle rounds outwards, so the box does not get smaller.
    number->setGeometry(QRectF(x, y, width - (x - dotRect.left()), rowH).toAlignedRect());
    return width;
}

void UsageGraphView::resizeEvent(QResizeEvent*)
{
    relayout();
}

void UsageGraphView::relayout()
{
    const double w = width();
    const double rowH = std::max(cpuLabel_.height(), QFontMetricsF(Fonts::rounded(kNumberSize, QFont::Bold)).height());
    placeLegend(0, 0, rowH, cpuValue_, cpuLegend_, cpuLabelRect_, cpuLabel_);
    // On the large tile the memory entry ends at the right edge, so its width is needed before it
    // can be placed. Elsewhere it follows the CPU entry: a CPU entry 57 wide puts it at 65.
    if (tileSize() == WidgetSize::large) {
        const double ramW = legendWidth(ramLabel_, ramValue_);
        placeLegend(w - ramW, 0, rowH, ramValue_, ramLegend_, ramLabelRect_, ramLabel_);
    } else {
        placeLegend(cpuLegend_.left() + legendWidth(cpuLabel_, cpuValue_) + kLegendSpacing, 0, rowH, ramValue_,
                    ramLegend_, ramLabelRect_, ramLabel_);
    }
    // A tile lower than the legend row gets a chart of height 0 instead of a negative one.
    chartRect_ = QRectF(0, rowH + kStackSpacing, w, std::max(0.0, height() - rowH - kStackSpacing));
    // Both charts fill the same rectangle, so their lines share one scale area with the grid.
    cpuChart_->setGeometry(chartRect_.toRect());
    ramChart_->setGeometry(chartRect_.toRect());
    update();
}

std::vector<std::pair<QString, QPointF>> UsageGraphView::gridLabels() const
{
    std::vector<std::pair<QString, QPointF>> out;
    // Other sizes return an empty list, which also makes the label loop in paintEvent() do
    // nothing.
    if (tileSize() != WidgetSize::large)
        return out;
    for (double f : kGridFractions)
        out.emplace_back(QString::number(int(f * 100)),
                         QPointF(chartRect_.right() - 8, chartRect_.top() + UsageGraphWidget::labelCentreY(f, chartRect_.height())));
    return out;
}

void UsageGraphView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = theme();

    // Legend dots and labels.
    p.setPen(Qt::NoPen);
    // The dots repeat the colours given to the charts, which is what ties a legend entry to its
    // line.
    p.setBrush(t.accent.color());
    p.drawEllipse(cpuLegend_);
    p.setBrush(UsageGraphWidget::ramColor());
    p.drawEllipse(ramLegend_);
    cpuLabel_.draw(p, cpuLabelRect_, t.textSecondary.color());
    ramLabel_.draw(p, ramLabelRect_, t.textSecondary.color());

    // The grid: dashed lines at 100 % and 50 %, a solid baseline.
    const double w = chartRect_.width();
    const double h = chartRect_.height();
    // A parent paints before its children, so the grid ends up behind both lines.
    for (double f : kGridFractions) {
        const double y = chartRect_.top() + (1 - f) * h;
        // A fresh pen for each line keeps the dash pattern from carrying over to the baseline.
        // Flat caps matter for the dashes: square ones would lengthen each by half the pen width
        // at both ends and narrow the gaps.
        QPen pen(QColor::fromRgbF(1, 1, 1, 0.08f), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        // Dash lengths count in pen widths, so with a width of 1 this is 3 on and 3 off.
        if (f > 0)
            pen.setDashPattern({3, 3});
        p.setPen(pen);
        p.drawLine(QPointF(chartRect_.left(), y), QPointF(chartRect_.left() + w, y));
    }
    const auto labels = gridLabels();
    for (std::size_t i = 0; i < labels.size(); ++i) {
        // The point is the centre of the text, so the 20 by 10 box is laid around it.
        const QPointF centre = labels[i].second;
        gridTexts_[i].draw(p, QRectF(centre.x() - 10, centre.y() - 5, 20, 10), t.textSecondary.color(0.6), Qt::AlignCenter);
    }
}
