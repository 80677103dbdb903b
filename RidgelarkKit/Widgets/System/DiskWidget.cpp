/*
 * Draws how full the disk is: a ring on each size, texts beside it on a wide tile, and a header,
 * detail line and bar on a large one. The constructor and tick() read a DiskSnapshot through the
 * counters of the system context, and refresh() turns it into the ring's values and the texts.
 * relayout() places everything from the tile's size and the texts' natural widths, and
 * paintEvent() draws into those rectangles. Tint, status word, size text and bar width come from
 * static functions without state, so they can be checked on their own.
 */
#include "Widgets/System/DiskWidget.h"

#include "Theme/Theme.h"
#include "Widgets/Kit/PercentRing.h"
#include "Widgets/System/SystemContext.h"
#include "Widgets/System/SystemWidget.h"
#include "Theme/Symbols.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

WidgetMetadata DiskWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("disk");
    m.displayName = QStringLiteral("Disk");
    m.symbol = sym("internaldrive");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::small;
    m.refresh = RefreshCadence::every(10);
    return m;
}

QColor DiskWidget::tint(double used, const Theme& theme)
{
    // A NaN fails every comparison, so without the isnan test it would fall through both limits
    // and come out red. The limits belong to the upper band: exactly 0.8 is orange, exactly 0.92
    // red.
    if (used < 0.8 || std::isnan(used))
        return theme.accent.color();
    if (used < 0.92)
        return QColor(255, 149, 0);
    return QColor(255, 59, 48);
}

QString DiskWidget::status(double used)
{
    // One word covers two colours: 0.85 (orange) and 0.95 (red) both read "Watch". The 0.8 limit
    // and the NaN case have to match tint(), or the word and its colour would disagree.
    return used < 0.8 || std::isnan(used) ? QStringLiteral("Healthy") : QStringLiteral("Watch");
}

QString DiskWidget::gb(std::int64_t bytes)
{
    const double v = double(bytes) / 1e9;
    // The format is chosen before rounding, so 99,960,000,000 bytes (99.96) still takes the
    // one-decimal form and reads "100.0 GB".
    return v >= 100 ? QString::asprintf("%.0f GB", v) : QString::asprintf("%.1f GB", v);
}

double DiskWidget::barWidth(double used, double width)
{
    const double w = width * used;
    // A share of 0.01 on a 200-point track gives 2 and is raised to 4; NaN gives 4 as well. There
    // is no upper limit here, so the fill stays inside the track for shares up to 1 on tracks of
    // at least 4 points.
    return std::isnan(w) ? 4.0 : std::max(4.0, w);
}

WidgetDefinition DiskWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<DiskWidgetView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

namespace {
constexpr double kWideSpacing = 12;
constexpr double kWideTextGap = 3;
constexpr double kLargeSpacing = 8;
constexpr double kBarHeight = 5;
constexpr double kSymbolSize = 12;
} // namespace

double DiskWidgetView::ringDiameter(WidgetSize size)
{
    // These are the wanted diameters; relayout() reduces them when the tile is narrower or lower.
    switch (size) {
    case WidgetSize::small:
    case WidgetSize::wide: return 40;
    case WidgetSize::large: return 68;
    default: return 54;
    }
}

DiskWidgetView::DiskWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                               QWidget* parent)
    : TileView(env, size, std::move(instance), parent),
      snapshot_(DiskReader::read(systemOf(env).systemCounters)), // kept whatever it is, also a failed query
      ring_(new PercentRing(env.appearance, this))
{
    // The fonts come before any text: assigning a new TextLine later would throw away the text
    // already set.
    if (size == WidgetSize::wide) {
        title_ = TextLine(TileText::font(11, QFont::DemiBold));
        detail_ = TextLine(TileText::font(9, QFont::Medium));
    } else if (size == WidgetSize::large) {
        title_ = TextLine(TileText::font(11, QFont::DemiBold, Fonts::Design::rounded));
        detail_ = TextLine(TileText::font(10, QFont::Medium));
        status_ = TextLine(TileText::font(9, QFont::Bold, Fonts::Design::rounded));
    }
    title_.setText(QStringLiteral("Disk"));
    // This first call is needed because tick() refreshes on a changed snapshot alone; with steady
    // figures the ring and texts would otherwise stay unfilled.
    refresh();
    setTicking(true);
}

void DiskWidgetView::tick(const QDateTime&)
{
    const DiskSnapshot s = DiskReader::read(systemOf(env()).systemCounters);
    if (s.totalBytes < 1)
        return; // a failed query: the last good reading stays
    // Compared before the assignment, since afterwards the two would be equal and refresh() would
    // not run.
    const bool changed = !(s == snapshot_);
    snapshot_ = s;
    if (changed)
        refresh();
}

void DiskWidgetView::themeChanged()
{
    // refresh() works out the ring's colours from the theme, so they are handed over again.
    refresh();
}

void DiskWidgetView::refresh()
{
    const Theme& t = theme();
    const double used = snapshot_.usedFraction;
    ring_->set(used, SystemWidget::ringText(used), DiskWidget::tint(used, t), t.textSecondary.color(0.2),
               t.textPrimary.color());
    if (tileSize() == WidgetSize::wide)
        detail_.setText(DiskWidget::gb(snapshot_.freeBytes) + QStringLiteral(" free"));
    else if (tileSize() == WidgetSize::large)
        detail_.setText(DiskWidget::gb(snapshot_.freeBytes) + QStringLiteral(" free \u00b7 ") +
                        DiskWidget::gb(snapshot_.totalBytes));
    status_.setText(DiskWidget::status(used));
    // The ring repaints itself; the view paints again only when what it draws would look
    // different: the texts of a wide tile, and a large one's status colour and bar too (a small
    // tile draws none of them).
    std::size_t drawn = 0;
    // The bar's width counts in quarter points: 50.0 and 50.1 both give 200 and cause no repaint,
    // 50.2 gives 201 and does. The tint is hashed separately because it can change with the theme
    // while the texts stay the same.
    if (tileSize() == WidgetSize::wide)
        drawn = qHashMulti(0, title_.text(), detail_.text());
    else if (tileSize() == WidgetSize::large)
        drawn = qHashMulti(0, title_.text(), detail_.text(), status_.text(), std::lround(barFill().width() * 4),
                           DiskWidget::tint(used, t).rgba());
    updateWhenChanged(drawn);
}

QStringList DiskWidgetView::texts() const
{
    switch (tileSize()) {
    case WidgetSize::wide: return {title_.text(), detail_.text()};
    case WidgetSize::large: return {title_.text(), status_.text(), detail_.text()};
    default: return {};
    }
}

QRectF DiskWidgetView::barFill() const
{
    if (tileSize() != WidgetSize::large)
        return {};
    // Both the repaint check in refresh() and paintEvent() take the fill from here, so what is
    // compared is what is drawn.
    return QRectF(barRect_.topLeft(), QSizeF(DiskWidget::barWidth(snapshot_.usedFraction, barRect_.width()), kBarHeight));
}

void DiskWidgetView::resizeEvent(QResizeEvent*)
{
    relayout();
}

void DiskWidgetView::relayout()
{
    const double w = width();
    const double h = height();
    // On a large tile 60 points wide the ring gets 60 points instead of 68.
    const double d = std::min({ringDiameter(tileSize()), w, h});
    if (tileSize() == WidgetSize::wide) {
        // Ring, gap and text are centred as one row. With a width of 200, a ring of 40 and text of
        // 80 the row is 132 wide, starts at 34, and the text begins at 86. Longer text is held to
        // what the ring and the gap leave.
        const double textW = std::min(std::max(title_.naturalWidth(), detail_.naturalWidth()), w - d - kWideSpacing);
        const double rowW = d + kWideSpacing + textW;
        const double x = (w - rowW) / 2;
        ring_->setGeometry(QRectF(x, (h - d) / 2, d, d).toRect());
        const double textH = title_.height() + kWideTextGap + detail_.height();
        const double ty = (h - textH) / 2;
        titleRect_ = QRectF(x + d + kWideSpacing, ty, textW, title_.height());
        detailRect_ = QRectF(titleRect_.left(), ty + title_.height() + kWideTextGap, textW, detail_.height());
        return;
    }
    if (tileSize() == WidgetSize::large) {
        const double headerH = std::max(title_.height(), status_.height());
        // The four parts and the three gaps between them are centred as one block; y then walks
        // down it, so a new part has to be added both here and in the steps below.
        const double total = headerH + kLargeSpacing + d + kLargeSpacing + detail_.height() + kLargeSpacing + kBarHeight;
        double y = (h - total) / 2;
        symbolRect_ = QRectF(0, y, kSymbolSize + 2, headerH);
        // The title gives way to the status word: it starts 4 points after the symbol and ends 8
        // before the status. At a width of 150, with the symbol ending at 14 and a status of 40,
        // it gets 84. The lower limit keeps the width from going negative.
        titleRect_ = QRectF(symbolRect_.right() + 4, y, std::max(0.0, w - symbolRect_.right() - 4 - status_.naturalWidth() - 8), headerH);
        statusRect_ = QRectF(w - status_.naturalWidth() - 1, y, status_.naturalWidth() + 1, headerH);
        y += headerH + kLargeSpacing;
        ring_->setGeometry(QRectF((w - d) / 2, y, d, d).toRect());
        y += d + kLargeSpacing;
        detailRect_ = QRectF(0, y, w, detail_.height());
        y += detail_.height() + kLargeSpacing;
        barRect_ = QRectF(0, y, w, kBarHeight);
        return;
    }
    ring_->setGeometry(QRectF((w - d) / 2, (h - d) / 2, d, d).toRect());
}

void DiskWidgetView::paintEvent(QPaintEvent*)
{
    // On the other sizes the ring is all there is, and it is a child widget that paints itself.
    if (tileSize() != WidgetSize::wide && tileSize() != WidgetSize::large)
        return;
    QPainter p(this);
    const Theme& t = theme();
    if (tileSize() == WidgetSize::wide) {
        title_.draw(p, titleRect_, t.textPrimary.color());
        detail_.draw(p, detailRect_, t.textSecondary.color());
        return;
    }
    const QColor tint = DiskWidget::tint(snapshot_.usedFraction, t);
    Symbols::paint(p, symbolRect_, sym("internaldrive"), t.textSecondary.color(), kSymbolSize);
    title_.draw(p, titleRect_, t.textSecondary.color());
    status_.draw(p, statusRect_, tint, Qt::AlignRight | Qt::AlignVCenter);
    detail_.draw(p, detailRect_, t.textSecondary.color(), Qt::AlignCenter);

    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Half the bar's height as the radius makes the ends semicircles.
    const double r = kBarHeight / 2;
    p.setBrush(t.textSecondary.color(0.16));
    p.drawRoundedRect(barRect_, r, r);
    QColor fill = tint;
    // Multiplied instead of set, so a tint that is already translucent keeps its share of
    // transparency.
    fill.setAlphaF(fill.alphaF() * 0.85);
    p.setBrush(fill);
    p.drawRoundedRect(barFill(), r, r);
}
