/*
 * Draws the clipboard history as scrolling rows and decides when the store reads the clipboard. A
 * tick, or the first paint after coming on screen, posts an event to the tile itself; when it
 * arrives, the store captures, and its history signal clamps the scroll offset and repaints.
 * Painting also records the tap areas that mouse presses are matched against, so clicks follow
 * what was last drawn. Row positions are worked out separately for painting, scrolling and
 * tooltips, and these must keep the same row height and gap. Without a store the tile shows its
 * empty state.
 */
#include "Widgets/Desktop/ClipboardWidget.h"

#include "Services/Core/AppSettings.h"
#include "Services/Desktop/ClipboardStore.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Desktop/DesktopContext.h"
#include "Widgets/Kit/TileText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

namespace {
constexpr double kRowGap = 3;
constexpr double kRowPadding = 2;
constexpr double kNoteGap = 6;
} // namespace

WidgetMetadata ClipboardWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("clipboard");
    m.displayName = QStringLiteral("Clipboard");
    m.symbol = sym("doc.on.clipboard");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::every(2);
    m.hasSettings = false;
    return m;
}

WidgetDefinition ClipboardWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<ClipboardView>();
    return d;
}

ClipboardView::ClipboardView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                             QWidget* parent)
    : TileView(env, size, std::move(instance), parent), store_(desktopOf(env).clipboard)
{
    // A changed history can be shorter than before, so the offset is clamped before the repaint;
    // otherwise the tile could stay scrolled past the last row.
    if (store_)
        connect(store_, &ClipboardStore::historyChanged, this, [this] {
            scroll_.clamp(contentHeight(), height());
            update();
        });
    setTicking(true);
}

namespace {

// registerEventType hands out a number not used by Qt or by other registered events, so event()
// can tell a look by its type alone.
const QEvent::Type kLookEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

} // namespace

void ClipboardView::tick(const QDateTime&)
{
    // The tick a tile gets as it comes on screen waits for the tile's first frame there.
    if (!comingOn_)
        lookLater();
}

void ClipboardView::showEvent(QShowEvent* event)
{
    // On screen now (brought on behind an opening's picture, the tile did not look): it looks
    // once it has been drawn, so the frame that shows it never waits for the clipboard.
    lookWhenDrawn_ = true;
    // Set only around the base call, so a tick delivered from inside it is skipped while later
    // ticks go through.
    comingOn_ = true;
    TileView::showEvent(event);
    comingOn_ = false;
}

void ClipboardView::lookLater()
{
    // At most one look is queued: further requests are dropped until event() has received the
    // posted one. A preview does not look at all.
    if (!store_ || isPreview() || lookWaiting_)
        return;
    lookWaiting_ = true;
    // Qt's event queue owns the posted event and drops it if the tile is destroyed first. The low
    // priority lets ordinary posted events go ahead of it.
    QCoreApplication::postEvent(this, new QEvent(kLookEvent), Qt::LowEventPriority);
}

QString ClipboardView::sizeText(qint64 bytes)
{
    // The limits sit where rounding would spill into the next form. 9,960,000 bytes is 9.96 MB and
    // gives "10 MB" rather than "10.0 MB"; 999,500 bytes gives "1.0 MB" rather than "1000 KB".
    // Anything under 1 KB, zero included, shows as "1 KB".
    const double kb = double(bytes) / 1000;
    const double mb = kb / 1000;
    if (mb >= 9.95)
        return QString::asprintf("%.0f MB", mb);
    if (kb >= 999.5)
        return QString::asprintf("%.1f MB", mb);
    return QString::asprintf("%.0f KB", std::max(kb, 1.0));
}

QString ClipboardView::cutHint(qint64 bytes) const
{
    // The sentence is looked up with its %1 still in place, so one translation serves all sizes;
    // the size is filled in afterwards.
    const QString english = QStringLiteral("Too large to keep whole (%1): only its start is kept, so it can't be pasted back.");
    return (env().appSettings ? env().appSettings->localized(english) : english).arg(sizeText(bytes));
}

int ClipboardView::rowAt(QPointF point) const
{
    if (!store_ || !rect().contains(point.toPoint()))
        return -1;
    // The point is moved into content coordinates and divided by row plus gap; the remainder tells
    // a row from the gap below it. With rows 20 high the step is 23: y = 44 gives i = 1 and a
    // remainder of 21, which is more than 20, so it is a gap and the result is -1.
    const double row = rowHeight();
    const double y = point.y() + scroll_.offset();
    const int i = int(y / (row + kRowGap));
    if (i < 0 || i >= store_->entries().size() || y - i * (row + kRowGap) > row)
        return -1;
    return i;
}

// The paragraph tag makes Qt treat the tooltip as rich text, which wraps long lines; the sentence
// is escaped so that none of it is read as markup.
void ClipboardView::showCutHint(const QPoint& globalPos, qint64 bytes)
{
    // Plain text: the size is the only part that changes.
    QToolTip::showText(globalPos, QStringLiteral("<p>%1</p>").arg(cutHint(bytes).toHtmlEscaped()), this);
}

bool ClipboardView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        // A cut entry tells why it is shown apart; a whole one needs no words.
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = rowAt(help->pos());
        if (i >= 0 && store_->entries().at(i).cut) {
            showCutHint(help->globalPos(), store_->entries().at(i).bytes);
        } else {
            // Over a whole entry or a gap a tooltip left from a cut row is taken down, and
            // ignoring the event lets Qt offer it to the parent widget.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    if (event->type() != kLookEvent)
        return TileView::event(event);
    // Cleared before the visibility test, so a look dropped because the tile is hidden does not
    // block later ones.
    lookWaiting_ = false;
    // Only on screen: not in a picture of the tile, and not while it waits behind one.
    if (store_ && isShown() && isVisible())
        store_->capture();
    return true;
}

// Uses the same font size as the row text in paintEvent; the two must change together or the text
// no longer fits its row.
double ClipboardView::rowHeight() const
{
    return QFontMetricsF(TileText::font(11)).height() + 2 * kRowPadding;
}

double ClipboardView::contentHeight() const
{
    const int n = store_ ? int(store_->entries().size()) : 0;
    // Gaps lie only between rows. Without the zero case an empty history would come out as -3.
    return n == 0 ? 0 : n * rowHeight() + (n - 1) * kRowGap;
}

void ClipboardView::wheelEvent(QWheelEvent* event)
{
    if (!scroll_.wheel(event, contentHeight(), height())) {
        TileView::wheelEvent(event);
        return;
    }
    update();
    event->accept();
}

void ClipboardView::mousePressEvent(QMouseEvent* event)
{
    // A press that hits no recorded area goes on to the base class.
    if (!taps_.tap(event->position()))
        TileView::mousePressEvent(event);
}

void ClipboardView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The areas are rebuilt on each paint; keeping old ones would leave taps bound to rows that
    // have moved or gone.
    taps_.clear();
    const Theme& t = theme();
    const QRectF r = QRectF(rect());
    const bool empty = !store_ || store_->entries().isEmpty();

    if (lookWhenDrawn_ && isVisible()) {
        // Cleared first, so one coming on screen asks once however often the tile repaints. The
        // look is only posted here, so this paint finishes before it.
        lookWhenDrawn_ = false;
        lookLater();
    }

    if (empty) {
        const QFont font = TileText::font(11);
        const double textHeight = QFontMetricsF(font).height();
        const double top = r.center().y() - (20 + 4 + textHeight) / 2;
        Symbols::paint(p, QRectF(r.left(), top, r.width(), 20), sym("doc.on.clipboard"), t.textSecondary.color(), 16);
        TileText::drawLine(p, QRectF(r.left(), top + 24, r.width(), textHeight), QString::fromUtf8("Copy something\u2026"),
                           font, t.textSecondary.color(), Qt::AlignCenter);
        return;
    }

    p.save();
    p.setClipRect(r);
    const QFont font = TileText::font(11);
    const double row = rowHeight();
    double y = r.top() - scroll_.offset();
    const QFont noteFont = TileText::font(10);
    const QList<ClipboardStore::Entry>& entries = store_->entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QRectF area(r.left(), y, r.width(), row);
        // Advanced before the visibility check, so skipped rows still take up their space.
        y += row + kRowGap;
        if (area.bottom() < r.top() || area.top() > r.bottom())
            continue;
        const ClipboardStore::Entry& entry = entries.at(i);
        const QRectF line = area.adjusted(0, kRowPadding, 0, -kRowPadding);
        if (!entry.cut) {
            // One line: the start of the text's first line, worked out once by the store.
            TileText::drawLine(p, line, entry.shown, font, t.textPrimary.color());
            // The area is cut to the tile, so the hidden part of a half-scrolled row takes no
            // taps. The entry is captured by value: the tap copies the row that was drawn even if
            // the history has changed since.
            taps_.add(area.intersected(r), [this, entry] {
                if (store_)
                    store_->copy(entry);
            });
            continue;
        }
        // A cut copy is shown dimmed with the size of the whole copy at its end, and is not put
        // back on the clipboard: a tap says why instead.
        const QString note = sizeText(entry.bytes);
        const double noteWidth = std::min(QFontMetricsF(noteFont).horizontalAdvance(note), line.width() / 2);
        TileText::drawLine(p, line.adjusted(0, 0, -(noteWidth + kNoteGap), 0), entry.shown, font, t.textSecondary.color());
        TileText::drawLine(p, QRectF(line.right() - noteWidth, line.top(), noteWidth, line.height()), note, noteFont,
                           t.textSecondary.color(), Qt::AlignRight | Qt::AlignVCenter);
        const qint64 bytes = entry.bytes;
        const QPointF hintAt = area.bottomLeft();
        // The hint's corner is turned into screen coordinates at the tap, not at the paint, so it
        // is right even if the window has moved in between.
        taps_.add(area.intersected(r), [this, bytes, hintAt] { showCutHint(mapToGlobal(hintAt.toPoint()), bytes); });
    }
    p.restore();
}
