/*
 * Paints the shared habit list as a ring on the small tile and as a header, progress strip and
 * rows on the others. Each paint reads the list from the store, works out the layout from the
 * tile's height and registers the tap areas. Taps change only the store; its habitsChanged signal
 * leads to followCompletion, which moves the strip's fill and repaints. The add row's rectangle is
 * shared by resizeEvent, which places the text field, and paintEvent, which draws the plus button
 * beside it, so the two stay aligned.
 */
#include "Widgets/Notes/DailyHabitsWidget.h"

#include "Services/Notes/DailyHabitsStore.h"
#include "Theme/RingGauge.h"
#include "Widgets/Notes/NotesContext.h"
#include "Widgets/Kit/TileBar.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/TileText.h"

#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <cmath>

namespace {
const QColor kGreen = QColor::fromRgbF(0.2f, 0.78f, 0.35f);
constexpr double kInset = 10;
constexpr double kHeader = 14;
constexpr double kStrip = 5;
constexpr double kRow = 13;
constexpr double kAddRow = 18;
// The widest gap between sections; paintEvent narrows it to as little as 3 when the rows need the
// room.
constexpr double kSpacing = 7;
} // namespace

WidgetMetadata DailyHabitsWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("daily_habits");
    m.displayName = QStringLiteral("Habits");
    m.symbol = sym("checkmark.seal.fill");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large, WidgetSize::wideTall};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition DailyHabitsWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<DailyHabitsView>();
    return d;
}

DailyHabitsView::DailyHabitsView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                 QWidget* parent)
    : TileEntryList(env, size, std::move(instance), parent), store_(notesOf(env).dailyHabits)
{
    // The store may be null, and then the tile paints an empty list. The completion is read once
    // the store is open and set without animation, so the first paint shows the real fill instead
    // of growing from zero.
    if (store_) {
        store_->open();
        shownCompletion_ = store_->completion();
        connect(store_, &DailyHabitsStore::habitsChanged, this, &DailyHabitsView::followCompletion);
    }
    // Other sizes have no field, which is why submit and resizeEvent test field() first.
    if (DailyHabitsWidget::editable(size))
        makeField(QStringLiteral("New habit"));
}

void DailyHabitsView::followCompletion()
{
    const double target = store_ ? store_->completion() : 0;
    if (isVisible() && target != shownCompletion_) {
        // Starts from the fill now on screen, so a second change during the spring carries on from
        // there without a jump.
        stripSpring_.animate(shownCompletion_, target, 0.25, 0.78, [this](double v) {
            shownCompletion_ = v;
            update();
        });
    } else {
        // Hidden or already at the target: a running spring is ended, as its next callback would
        // overwrite the value set here.
        stripSpring_.stop();
        shownCompletion_ = target;
    }
    // Needed even when the completion is unchanged, because the rows and the count are drawn from
    // the store too.
    update();
}

void DailyHabitsView::submit()
{
    if (!field())
        return;
    if (store_)
        store_->add(field()->text());
    field()->clear();
}

// Anchored to the bottom edge with 6 below it: on a tile 140 high the row starts at 116.
QRectF DailyHabitsView::addRowRect() const
{
    const QRectF r = QRectF(rect());
    return QRectF(kInset, r.bottom() - 6 - kAddRow, r.width() - 2 * kInset, kAddRow);
}

void DailyHabitsView::resizeEvent(QResizeEvent* event)
{
    TileView::resizeEvent(event);
    if (QLineEdit* entry = field()) {
        const QRectF row = addRowRect();
        // Leaves 18 for the plus button and 5 between the two; the offset of 1 matches the
        // button's in paintEvent.
        entry->setGeometry(QRectF(row.left(), row.top() + 1, row.width() - 18 - 5, 18).toRect());
    }
}

void DailyHabitsView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    taps_.clear();
    const Theme& t = theme();
    const QRectF r = QRectF(rect());
    const QColor primary = t.textPrimary.color(), secondary = t.textSecondary.color(), accent = t.accent.color();
    // An empty list to refer to when there is no store, so `habits` can be a reference in both
    // cases and nothing is copied.
    static const QList<DailyHabit> none;
    const QList<DailyHabit>& habits = store_ ? store_->habits() : none;
    const double completion = store_ ? store_->completion() : 0;
    const int done = store_ ? store_->doneCount() : 0;

    if (tileSize() == WidgetSize::small) {
        const double top = r.center().y() - (42 + 4 + 12) / 2;
        const QRectF ring(r.center().x() - 21, top, 42, 42);
        RingGauge::paintRing(p, ring.adjusted(3, 3, -3, -3), RingGauge::clampedFraction(completion), 6, kGreen,
                             t.textSecondary.color(0.18));
        // Cut off, not rounded: 0.667 shows 66, and 100 appears only when the completion really
        // gets there.
        TileText::drawLine(p, ring, QString::number(int(std::trunc(completion * 100))),
                           TileText::font(12, QFont::Bold, Fonts::Design::rounded), primary, Qt::AlignCenter);
        TileText::drawLine(p, QRectF(r.left(), ring.bottom() + 4, r.width(), 12), QStringLiteral("Habits"),
                           TileText::font(9, QFont::Bold), secondary, Qt::AlignCenter);
        // Returns before any tap area is added, so the small tile is for display only.
        return;
    }

    const bool editable = DailyHabitsWidget::editable(tileSize());
    // Habits beyond the limit are not drawn but still count in the header's figures.
    const int rows = std::min<int>(int(habits.size()), DailyHabitsWidget::rowLimit(tileSize()));
    const double w = r.width() - 2 * kInset;
    // The reduced tile (no add row) is one row high: its progress strip runs inside the header,
    // between the label and the count, and its rows share the height that is left.
    const bool inlineStrip = !editable;
    double pitch = kRow + 3;
    double y = 0;
    double spacing = kSpacing;
    if (editable) {
        // The rows stand between the strip and the add row, which keeps its place at the bottom.
        // Where six rows do not fit the spacing gives way first, then the gap between rows.
        const double listH = rows > 0 ? rows * kRow + (rows - 1) * 3 : 0;
        // Six rows of 13 with gaps of 3 make 93, which with header and strip comes to 112.
        const double fixed = kHeader + kStrip + (rows > 0 ? listH : 0);
        // Header to strip, strip to list and list to add row; without rows there is no list and
        // one gap fewer.
        const double gaps = rows > 0 ? 3 : 2;
        const double addTop = addRowRect().top();
        // On a tile 140 high with six rows, (116 - 2 - 112) / 3 is below 1, so the spacing drops
        // to its minimum of 3.
        spacing = std::clamp((addTop - 2 - fixed) / gaps, 3.0, kSpacing);
        const double content = fixed + gaps * spacing + kAddRow;
        // Centres the content, but never so low that the rows would run into the fixed add row,
        // and never higher than 2 from the top.
        y = std::max(2.0, std::min((r.height() - content) / 2, addTop - (content - kAddRow)));
        if (rows > 0) {
            const double listTop = y + kHeader + spacing + kStrip + spacing;
            // Spreads the rows over what is left. In the same example the list starts at 27 and
            // the pitch is (116 - 3 - 27 - 13) / 5 = 14.6, so the last row ends at 113, one
            // spacing above the add row.
            pitch = std::clamp((addTop - spacing - listTop - kRow) / std::max(1, rows - 1), kRow, kRow + 3);
            // A single row has no neighbour to make room for; the full pitch keeps its height at
            // 13 in the rowH step below.
            if (rows == 1)
                pitch = kRow + 3;
        }
    } else {
        const double gap = 3;
        // The 2 added back is the gap the last row does not need below it. A tile 60 high with
        // three rows gets 43 / 3 = 14.3 each, and the content of 58 then starts at 1.
        pitch = rows > 0 ? std::clamp((r.height() - 2 - kHeader - gap + 2) / rows, 10.0, kRow + 3) : kRow + 3;
        const double content = kHeader + (rows > 0 ? gap + rows * pitch - 2 : 0);
        y = std::max(1.0, (r.height() - content) / 2);
    }
    // Keeps at least 1 between rows: at the tightest pitch of 10 a row is 9 high.
    const double rowH = std::min(kRow, pitch - 1);

    // Header
    const QFont headerFont = TileText::font(11, QFont::DemiBold, Fonts::Design::rounded);
    const QFont countFont = TileText::font(10, QFont::Bold, Fonts::Design::rounded);
    const QString count = QString::number(done) + QLatin1Char('/') + QString::number(habits.size());
    Symbols::paint(p, QRectF(kInset, y, 13, kHeader), sym("checkmark.seal.fill"), secondary, 11);
    const double labelW = QFontMetricsF(headerFont).horizontalAdvance(QStringLiteral("Today")) + 2;
    TileText::drawLine(p, QRectF(kInset + 16, y, inlineStrip ? labelW : w / 2, kHeader), QStringLiteral("Today"),
                       headerFont, secondary);
    const double countW = QFontMetricsF(countFont).horizontalAdvance(count) + 2;
    TileText::drawLine(p, QRectF(kInset + w - countW, y, countW, kHeader), count, countFont, primary,
                       Qt::AlignRight | Qt::AlignVCenter);

    // Progress strip
    const QRectF strip = inlineStrip
        ? QRectF(kInset + 16 + labelW + 6, y + (kHeader - kStrip) / 2, std::max(0.0, w - 16 - labelW - 12 - countW), kStrip)
        : QRectF(kInset, y + kHeader + spacing, w, kStrip);
    p.setPen(Qt::NoPen);
    p.setBrush(t.textSecondary.color(0.15));
    p.drawRoundedRect(strip, kStrip / 2, kStrip / 2);
    QLinearGradient fill(strip.topLeft(), strip.topRight());
    QColor green = kGreen;
    green.setAlphaF(0.75f);
    fill.setColorAt(0, green);
    fill.setColorAt(1, accent);
    p.setBrush(fill);
    // The fill follows the animated value while the count shows the store's figure, so after a
    // change the number is ahead of the strip.
    if (const double filled = TileBar::fillLength(shownCompletion_, strip.width()); filled > 0)
        p.drawRoundedRect(QRectF(strip.left(), strip.top(), filled, kStrip), kStrip / 2, kStrip / 2);
    y = inlineStrip ? y + kHeader + 3 : strip.bottom() + spacing;

    // Rows
    const QFont titleFont = TileText::font(10, QFont::Medium);
    for (int i = 0; i < rows; ++i) {
        const DailyHabit& habit = habits[i];
        // Copied because the tap closures outlive this paint, and a reference into the store's
        // list might no longer hold when the tap comes.
        const QUuid id = habit.id;
        const QRectF check(kInset, y, 14, rowH);
        Symbols::paint(p, check, habit.done ? sym("checkmark.circle.fill") : sym("circle"), habit.done ? kGreen : secondary,
                       12);
        // The tap area reaches 3 sideways and 2 up and down beyond the symbol, so the small mark
        // is easier to hit.
        taps_.add(check.adjusted(-3, -2, 3, 2), [this, id] {
            if (store_)
                store_->toggle(id);
        });
        // The title stops 16 short of the right edge: 12 for the remove button and 4 of space.
        const double titleRight = editable ? kInset + w - 16 : kInset + w;
        const QRectF titleRect(kInset + 20, y, titleRight - kInset - 20, rowH);
        const QColor titleColor = habit.done ? t.textSecondary.color(0.55) : primary;
        QFont font = titleFont;
        font.setStrikeOut(habit.done);
        TileText::drawLine(p, titleRect, habit.title, font, titleColor);
        if (editable) {
            const QRectF remove(kInset + w - 12, y, 12, rowH);
            Symbols::paint(p, remove, sym("xmark"), t.textSecondary.color(0.45), 8);
            taps_.add(remove.adjusted(-3, -2, 3, 2), [this, id] {
                if (store_)
                    store_->remove(id);
            });
        }
        y += pitch;
    }

    if (editable) {
        const QRectF row = addRowRect();
        const QRectF button(row.right() - 18, row.top() + 1, 18, 18);
        p.setPen(Qt::NoPen);
        p.setBrush(accent);
        p.drawRoundedRect(button, 5, 5);
        Symbols::paint(p, button, sym("plus"), Qt::white, 9);
        // Goes through the same submit as entered(), so button and keyboard entry behave alike.
        taps_.add(button, [this] { submit(); });
    }
}
