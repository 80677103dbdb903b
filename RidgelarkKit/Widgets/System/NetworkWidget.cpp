/*
 * Shows the current download and upload rates, with a chart of recent download rates on sizes
 * other than small. Each tick that is not too close to the last reading takes a snapshot from the
 * reader and appends its download rate to a bounded history. refresh() then rewrites the texts,
 * rescales the chart and asks for a repaint of just the parts that changed, calling relayout()
 * when the texts need other places. Hiding the tile drops the reader, the history and the reading
 * time together, since they describe one unbroken run of readings.
 */
#include "Widgets/System/NetworkWidget.h"

#include "Platform/System/SystemCounters.h"
#include "Theme/Sparkline.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/System/SystemContext.h"

#include <QPainter>
#include <QRegion>
#include <algorithm>

WidgetMetadata NetworkWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("network");
    m.displayName = QStringLiteral("Network");
    m.symbol = sym("network");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large, WidgetSize::banner};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::every(1);
    return m;
}

QString NetworkWidget::format(double v)
{
    // The unit is picked before rounding, so 999,999 reads "1000 KB/s" and 1,000,000 reads "1.0
    // MB/s".
    if (v >= 1'000'000)
        return QString::asprintf("%.1f MB/s", v / 1'000'000);
    if (v >= 1000)
        return QString::asprintf("%.0f KB/s", v / 1000);
    return QString::asprintf("%.0f B/s", v);
}

QString NetworkWidget::compact(double v)
{
    // The same limits as format(), with the unit cut to one letter for the small tile; below 1000
    // there is no letter at all.
    if (v >= 1'000'000)
        return QString::asprintf("%.1fM", v / 1'000'000);
    if (v >= 1000)
        return QString::asprintf("%.0fK", v / 1000);
    return QString::asprintf("%.0f", v);
}

double NetworkWidget::peak(const std::deque<double>& history)
{
    // max_element returns end() for an empty range, which must not be dereferenced.
    return history.empty() ? 0.0 : *std::max_element(history.begin(), history.end());
}

std::vector<double> NetworkWidget::chartValues(const std::deque<double>& history)
{
    const double top = peak(history);
    // The history {500, 1000} becomes {0.5, 1}. A peak of 1 or less divides by 1, which avoids a
    // division by zero on an idle link and keeps a tiny trickle from filling the chart.
    const double scale = top > 1 ? top : 1.0;
    std::vector<double> values;
    values.reserve(history.size());
    for (double v : history)
        values.push_back(v / scale);
    return values;
}

WidgetDefinition NetworkWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<NetworkWidgetView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

namespace {
constexpr double kCaptionGap = 2;
constexpr double kDividerHeight = 18;
constexpr double kRowSpacing = 10;
constexpr double kChartInset = 2;
constexpr double kHeaderSymbolSize = 12;
// A tick this soon after the previous reading (the tile being shown right after it was built)
// takes no reading: rates over a few milliseconds are noise.
constexpr double kCloseReading = 0.2;
} // namespace

// The reader wants a shared_ptr, but the tile does not own the counters. Built from an empty
// owner, this pointer deletes nothing, so the counters have to outlive the reader.
NetworkWidgetView::NetworkWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                     QWidget* parent)
    : TileView(env, size, std::move(instance), parent),
      reader_(std::shared_ptr<SystemCounters>(std::shared_ptr<void>(), systemOf(env).systemCounters))
{
    const bool small = size == WidgetSize::small;
    const QFont valueFont = TileText::font(small ? 11 : 13, QFont::DemiBold, Fonts::Design::rounded);
    const QFont captionFont = TileText::font(8, QFont::Medium);
    down_.symbol = sym("arrow.down");
    up_.symbol = sym("arrow.up");
    for (Rate* r : {&down_, &up_}) {
        r->value = TextLine(valueFont, 0.7);
        r->caption = TextLine(captionFont);
    }
    if (size == WidgetSize::large) {
        down_.caption.setText(QStringLiteral("Down"));
        up_.caption.setText(QStringLiteral("Up"));
        title_ = TextLine(TileText::font(11, QFont::DemiBold, Fonts::Design::rounded));
        title_.setText(QStringLiteral("Network"));
        peak_ = TextLine(TileText::font(9, QFont::Bold, Fonts::Design::rounded));
    }
    // chart_ stays null on a small tile: refresh() tests for it, and relayout() returns before
    // reaching it.
    if (!small)
        chart_ = new Sparkline({}, QColor(), env.appearance, this);
    // No reading is taken here; the texts come from the default snapshot until a tick brings
    // rates.
    refresh();
    setTicking(true);
}

void NetworkWidgetView::tick(const QDateTime&)
{
    if (systemOf(env()).systemCounters) {
        const double now = systemOf(env()).systemCounters->uptimeSeconds();
        // After a reading at 100.0, a tick at 100.1 is skipped and one at 100.3 reads. A negative
        // lastReading_ means there is no reading yet, and a clock that went backwards does not
        // block the tile. A skipped tick leaves lastReading_ alone, so the gap is measured from
        // the last real reading.
        if (lastReading_ >= 0 && now >= lastReading_ && now - lastReading_ < kCloseReading)
            return;
        lastReading_ = now;
    }
    snapshot_ = reader_.read();
    history_.push_back(snapshot_.down);
    // One value is added per reading, so dropping one is enough to hold the limit.
    if (history_.size() > NetworkWidget::historyLimit)
        history_.pop_front();
    refresh();
}

void NetworkWidgetView::disappeared()
{
    // Shown again, the tile starts afresh as a new one does: its first rates are not the
    // averages over the time it was away.
    reader_ = NetworkReader(reader_.counters());
    snapshot_ = {};
    history_.clear();
    // Back to "no reading yet", so the next tick reads however soon it comes.
    lastReading_ = -1;
}

void NetworkWidgetView::themeChanged()
{
    refresh();
}

void NetworkWidgetView::refresh()
{
    const bool small = tileSize() == WidgetSize::small;
    const QString downText = small ? NetworkWidget::compact(snapshot_.down) : NetworkWidget::format(snapshot_.down);
    const QString upText = small ? NetworkWidget::compact(snapshot_.up) : NetworkWidget::format(snapshot_.up);
    // The number of characters stands in for the width: going from "9 KB/s" to "12 KB/s" lays the
    // row out again, "12 KB/s" to "13 KB/s" does not. This and the comparisons below need the old
    // texts, so they come before the setText calls.
    const bool widthChanged = downText.size() != down_.value.text().size() || upText.size() != up_.value.text().size();
    // Only what reads differently is painted again: most ticks of an idle link change nothing.
    QRegion changed;
    if (downText != down_.value.text())
        changed += down_.valueRect.toAlignedRect();
    if (upText != up_.value.text())
        changed += up_.valueRect.toAlignedRect();
    down_.value.setText(downText);
    up_.value.setText(upText);
    if (tileSize() == WidgetSize::large) {
        const QString peakText = NetworkWidget::format(NetworkWidget::peak(history_));
        if (peakText != peak_.text()) {
            // The peak stands right-aligned at its natural width: a longer one moves the title's end.
            changed += peakRect_.toAlignedRect() | titleRect_.toAlignedRect();
            peak_.setText(peakText);
            // Laid out between the two additions, so that the region covers both where the header
            // texts were and where they are now.
            relayout();
            changed += peakRect_.toAlignedRect() | titleRect_.toAlignedRect();
        }
    }
    if (chart_) {
        // The values are relative to the peak in the history, so older points change height when a
        // new peak arrives or the old one drops out.
        chart_->setValues(NetworkWidget::chartValues(history_));
        chart_->setColor(theme().accent.color());
    }
    // A new layout can also move the symbols and the divider, which the collected region does not
    // include, so the whole tile is repainted.
    if (widthChanged) {
        relayout();
        update();
    } else if (!changed.isEmpty()) {
        update(changed);
    }
}

QStringList NetworkWidgetView::texts() const
{
    QStringList out;
    if (tileSize() == WidgetSize::large)
        out << title_.text() << peak_.text();
    out << down_.value.text();
    if (tileSize() == WidgetSize::large)
        out << down_.caption.text();
    out << up_.value.text();
    if (tileSize() == WidgetSize::large)
        out << up_.caption.text();
    return out;
}

double NetworkWidgetView::rateHeight() const
{
    // Has to add up to what placeRate() stacks, because that centres the rate by this height.
    double h = down_.value.height();
    if (tileSize() == WidgetSize::large)
        h += kCaptionGap + down_.caption.height();
    return h;
}

void NetworkWidgetView::placeRate(Rate& r, const QRectF& area)
{
    const bool small = tileSize() == WidgetSize::small;
    const double symbolSize = small ? 9 : 11;
    const double gap = small ? 3 : 5;
    const double lineH = r.value.height();
    // Symbol and gap are taken off first and the value gets the rest. In a small area 50 wide, 38
    // remain; a value of natural width 30 takes 31, the row is 43 and starts at 3.5.
    const double valueW = std::max(0.0, std::min(r.value.naturalWidth() + 1, area.width() - symbolSize - gap));
    const double rowW = symbolSize + gap + valueW;
    const double x = area.center().x() - rowW / 2;
    const double top = area.center().y() - rateHeight() / 2;
    r.symbolRect = QRectF(x, top, symbolSize, lineH);
    r.valueRect = QRectF(x + symbolSize + gap, top, valueW, lineH);
    // The caption spans the whole area, not just the row above it, and is centred when drawn.
    if (tileSize() == WidgetSize::large)
        r.captionRect = QRectF(area.left(), top + lineH + kCaptionGap, area.width(), r.caption.height());
}

void NetworkWidgetView::resizeEvent(QResizeEvent*)
{
    relayout();
}

void NetworkWidgetView::relayout()
{
    const double w = width();
    const double h = height();
    const WidgetSize size = tileSize();
    if (size == WidgetSize::small) {
        const double spacing = 4;
        const double rateH = rateHeight();
        const double top = (h - (2 * rateH + spacing)) / 2;
        placeRate(down_, QRectF(0, top, w, rateH));
        placeRate(up_, QRectF(0, top + rateH + spacing, w, rateH));
        return;
    }
    const bool large = size == WidgetSize::large;
    const double spacing = 7;
    const double chartH = large ? 44 : 20;
    const double headerH = large ? std::max(title_.height(), peak_.height()) : 0;
    // The row is at least as high as the divider, so a low text line does not let it reach into
    // the chart.
    const double ratesH = std::max(rateHeight(), kDividerHeight);
    const double total = (large ? headerH + spacing : 0) + ratesH + spacing + chartH;
    double y = (h - total) / 2;
    if (large) {
        headerSymbolRect_ = QRectF(0, y, kHeaderSymbolSize + 2, headerH);
        const double peakW = peak_.naturalWidth() + 1;
        peakRect_ = QRectF(w - peakW, y, peakW, headerH);
        // The 12 points are 4 between symbol and title and 8 between title and peak. With the
        // symbol ending at 14 and the peak starting at 150, the title gets 124 and runs from 18 to
        // 142.
        titleRect_ = QRectF(headerSymbolRect_.right() + 4, y, std::max(0.0, peakRect_.left() - headerSymbolRect_.right() - 12),
                            headerH);
        y += headerH + spacing;
    }
    // Download, a divider and upload in a row: each rate gets its natural width, and both give way
    // alike when the row is too narrow.
    const double symbolW = 11 + 5;
    // symbolW repeats the symbol size and gap placeRate() uses on these sizes; if the two drift
    // apart, the value gets less or more room than its text needs.
    const double downW = symbolW + down_.value.naturalWidth() + 1;
    const double upW = symbolW + up_.value.naturalWidth() + 1;
    const double room = w - 2 * kRowSpacing - 1;
    double dw = downW, uw = upW;
    // At a width of 160 the room is 139. Rates wanting 90 and 60 exceed it, so each gets 69.5,
    // whatever it asked for, and the row fills the tile exactly.
    if (dw + uw > room) {
        dw = room / 2;
        uw = room / 2;
    }
    const double rowW = dw + uw + 2 * kRowSpacing + 1;
    double x = (w - rowW) / 2;
    placeRate(down_, QRectF(x, y, dw, ratesH));
    x += dw + kRowSpacing;
    dividerRect_ = QRectF(x, y + (ratesH - kDividerHeight) / 2, 1, kDividerHeight);
    x += 1 + kRowSpacing;
    placeRate(up_, QRectF(x, y, uw, ratesH));
    y += ratesH + spacing;
    // The small tile has returned above, so the chart exists here.
    chart_->setGeometry(QRectF(kChartInset, y, w - 2 * kChartInset, chartH).toRect());
}

void NetworkWidgetView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Theme& t = theme();
    const bool small = tileSize() == WidgetSize::small;
    const bool large = tileSize() == WidgetSize::large;
    if (large) {
        Symbols::paint(p, headerSymbolRect_, sym("network"), t.textSecondary.color(), kHeaderSymbolSize);
        title_.draw(p, titleRect_, t.textSecondary.color());
        peak_.draw(p, peakRect_, t.accent.color(), Qt::AlignRight | Qt::AlignVCenter);
    }
    for (const Rate* r : {&down_, &up_}) {
        // The sizes match those in placeRate(), which reserved the space for the symbol.
        Symbols::paint(p, r->symbolRect, r->symbol, t.accent.color(), small ? 9 : 11);
        r->value.draw(p, r->valueRect, t.textPrimary.color());
        if (large)
            r->caption.draw(p, r->captionRect, t.textSecondary.color(), Qt::AlignCenter);
    }
    if (!small)
        p.fillRect(dividerRect_, t.separator.color());
}
