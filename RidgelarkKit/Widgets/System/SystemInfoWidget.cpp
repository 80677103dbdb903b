/*
 * Lists facts about the machine as rows of a label and a value. The constructor builds the rows
 * from the counters' facts and the uptime; after that tick() rewrites the first row alone, so the
 * uptime has to stay in front. relayout() decides for each row whether its value is broken over
 * several lines, keeps the result in the row and sets the rectangles, and paintEvent() follows
 * that choice. The tall tile stacks each value under its label, the others put them side by side.
 */
#include "Widgets/System/SystemInfoWidget.h"

#include "Platform/Core/CheckedConversion.h"
#include "Platform/System/SystemCounters.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/System/SystemContext.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

WidgetMetadata SystemInfoWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("sysinfo");
    m.displayName = QStringLiteral("System Info");
    m.symbol = sym("macbook");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large, WidgetSize::tall, WidgetSize::huge};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::every(5);
    return m;
}

QString SystemInfoWidget::uptimeString(double seconds)
{
    // Cut off before the conversion, so 59.9 seconds count as 59 and not as a full minute. A
    // number that cannot be converted counts as 0, and a negative one is raised to 0.
    const std::int64_t s = std::max<std::int64_t>(0, CheckedConversion::roundedInt64(std::trunc(seconds)).value_or(0));
    const std::int64_t d = s / 86400;
    const std::int64_t h = (s % 86400) / 3600;
    const std::int64_t m = (s % 3600) / 60;
    // Two units at most are shown: 93,784 seconds are 1 day, 2 hours and 3 minutes and read "1d
    // 2h". Exactly 3600 already reads "1h 0m".
    if (s < 3600)
        return QStringLiteral("%1m").arg(m);
    if (s < 86400)
        return QStringLiteral("%1h %2m").arg(h).arg(m);
    return QStringLiteral("%1d %2h").arg(d).arg(h);
}

QString SystemInfoWidget::deviceName(const QString& hostName)
{
    QString name = hostName;
    // remove() edits the string in place, hence the copy of the const parameter.
    return name.remove(QStringLiteral(".local"), Qt::CaseSensitive);
}

std::vector<std::pair<QString, QString>> SystemInfoWidget::rows(WidgetSize size, double uptimeSeconds,
                                                                  const MachineFacts& facts)
{
    std::vector<std::pair<QString, QString>> r;
    // Must stay the first row, because tick() writes the new uptime into rows_.front().
    r.emplace_back(QStringLiteral("Uptime"), uptimeString(uptimeSeconds));
    r.emplace_back(QStringLiteral("OS"), facts.osName);
    if (size == WidgetSize::tall || size == WidgetSize::large || size == WidgetSize::huge)
        r.emplace_back(QStringLiteral("Device"), deviceName(facts.hostName));
    // An unknown chip keeps its row and shows a dash.
    if (size == WidgetSize::huge)
        r.emplace_back(QStringLiteral("Chip"), facts.chip.isEmpty() ? QStringLiteral("\u2014") : facts.chip);
    return r;
}

WidgetDefinition SystemInfoWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<SystemInfoView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

namespace {
constexpr double kRowGap = 6; // between label and value in a side-by-side row
constexpr double kSpacerMinimum = 4;
constexpr int kStackedValueLines = 4;
} // namespace

SystemInfoView::SystemInfoView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                               QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    const bool stacked = size == WidgetSize::tall;
    // The facts are read once per process by the counters; only the uptime changes.
    const MachineFacts facts = systemOf(env).systemCounters ? systemOf(env).systemCounters->machineFacts() : MachineFacts{};
    // Without counters the tile still gets its rows, with an uptime of "0m" and default facts.
    const double uptime = systemOf(env).systemCounters ? systemOf(env).systemCounters->uptimeSeconds() : 0;
    for (const auto& [label, value] : SystemInfoWidget::rows(size, uptime, facts)) {
        Row r;
        r.label = TextLine(TileText::font(stacked ? 9 : 10, QFont::Medium));
        r.value = TextLine(TileText::font(11, QFont::DemiBold, Fonts::Design::rounded), stacked ? 0.7 : 1.0);
        r.label.setText(label);
        r.value.setText(value);
        rows_.push_back(std::move(r));
    }
    setTicking(true);
}

std::vector<std::pair<QString, QString>> SystemInfoView::rows() const
{
    std::vector<std::pair<QString, QString>> out;
    for (const Row& r : rows_)
        out.emplace_back(r.label.text(), r.value.text());
    return out;
}

void SystemInfoView::tick(const QDateTime&)
{
    // Also protects the front() calls below, which are undefined on an empty vector.
    if (rows_.empty() || !systemOf(env()).systemCounters)
        return;
    const QString uptime = SystemInfoWidget::uptimeString(systemOf(env()).systemCounters->uptimeSeconds());
    // The text changes once a minute during the first day and once an hour later, so the ticks in
    // between end here without a repaint.
    if (uptime == rows_.front().value.text())
        return;
    rows_.front().value.setText(uptime);
    // On the tall tile the value's rectangle spans the full width from the left edge, so a new
    // text needs no new place.
    if (tileSize() != WidgetSize::tall)
        relayout(); // the value's width decides where it starts
    update();
}

void SystemInfoView::resizeEvent(QResizeEvent*)
{
    relayout();
}

void SystemInfoView::relayout()
{
    const double w = width();
    const bool stacked = tileSize() == WidgetSize::tall;
    const double spacing = SystemInfoWidget::rowSpacing(tileSize());
    // A side-by-side value that does not fit beside its label (a long system name) takes a
    // second line when the tile has the height for it.
    double total = 0;
    for (Row& r : rows_) {
        // Each layout decides afresh; otherwise a row broken at a narrow width would stay broken
        // after the tile has grown.
        r.wrapped.reset();
        if (stacked) {
            // The one-column tile breaks a long value (a system's full name) over the lines
            // under its label.
            if (r.value.naturalWidth() + 1 > w)
                r.wrapped = TileText::wrap(r.value.text(), r.value.font(), w, kStackedValueLines, 0.85);
            continue;
        }
        const double labelW = std::min(r.label.naturalWidth() + 1, w);
        // With a width of 200 and a label of 40, 144 points remain: 12 go to the two gaps and 4 to
        // the spacer. A value needing 160 is therefore broken over two lines.
        const double room = std::max(0.0, w - labelW - 2 * kRowGap - kSpacerMinimum);
        if (r.value.naturalWidth() + 1 > room)
            r.wrapped = TileText::wrap(r.value.text(), r.value.font(), room, 2, 0.85);
    }
    const auto rowHeight = [](const Row& r) {
        return std::max(r.label.height(), r.wrapped ? r.wrapped->height() : r.value.height());
    };
    const auto stackedHeight = [](const Row& r) {
        return r.label.height() + (r.wrapped ? r.wrapped->height() : r.value.height());
    };
    for (const Row& r : rows_)
        total += stacked ? stackedHeight(r) : rowHeight(r);
    // The size is unsigned, so 0 - 1 would wrap round to a huge number; the test keeps an empty
    // list at no spacing.
    total += spacing * double(rows_.size() > 0 ? rows_.size() - 1 : 0);
    // All rows fall back together, even if dropping one second line would have been enough. The
    // height has to be summed again because the helpers above look at wrapped.
    if (total > height()) {
        // No room for second lines: each value keeps one line and shrinks or is cut.
        for (Row& r : rows_)
            r.wrapped.reset();
        total = 0;
        for (const Row& r : rows_)
            total += stacked ? r.label.height() + r.value.height() : rowHeight(r);
        total += spacing * double(rows_.size() - 1);
    }
    // The leftover height is split evenly above and below the rows.
    double y = (height() - total) / 2;
    for (Row& r : rows_) {
        if (stacked) {
            r.labelRect = QRectF(0, y, w, r.label.height());
            // What the label leaves of the stacked height is the value's own height, whether
            // broken or on one line.
            r.valueRect = QRectF(0, y + r.label.height(), w, stackedHeight(r) - r.label.height());
            y += stackedHeight(r) + spacing;
            continue;
        }
        const double rowH = rowHeight(r);
        const double labelW = std::min(r.label.naturalWidth() + 1, w);
        // Must be the same sum as the room above, since the text was broken for exactly that
        // width.
        const double valueRoom = std::max(0.0, w - labelW - 2 * kRowGap - kSpacerMinimum);
        // A broken value takes the whole room and is right-aligned when painted; a single line
        // takes its natural width, so its rectangle ends at the tile's right edge.
        const double valueW = r.wrapped ? valueRoom : std::min(r.value.naturalWidth() + 1, valueRoom);
        // Beside a broken value the label keeps its own height and so stands level with the first
        // line instead of the middle of the block.
        r.labelRect = QRectF(0, y, labelW, r.wrapped ? r.label.height() : rowH);
        r.valueRect = QRectF(w - valueW, y, valueW, rowH);
        y += rowH + spacing;
    }
}

void SystemInfoView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Theme& t = theme();
    for (const Row& r : rows_) {
        r.label.draw(p, r.labelRect, t.textSecondary.color());
        // The broken text starts at the top of its rectangle, in line with the label on
        // side-by-side rows; on the tall tile it follows the label's left edge.
        if (r.wrapped)
            TileText::drawWrapped(p, r.valueRect, *r.wrapped, t.textPrimary.color(),
                                  (tileSize() == WidgetSize::tall ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop);
        else
            r.value.draw(p, r.valueRect, t.textPrimary.color());
    }
}
