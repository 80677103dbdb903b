/*
 * Runs the list tiles: picks between prompt, empty line and rows, and handles scrolling and
 * clicks. Subclasses supply the rows through rowCount(), rowHeight(), rowSpacing() and paintRow(),
 * and call rowsChanged() when their data changes. Each paint rebuilds the tap areas, which the
 * mouse handlers then look up, so a click is matched against what was last drawn.
 */
#include "Widgets/Calendar/CalendarListView.h"

#include "Services/Calendar/CalendarAccessStore.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/TileText.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

CalendarListView::CalendarListView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                   CalendarAccessStore* store, Texts texts, QWidget* parent)
    : TileView(env, size, std::move(instance), parent), store_(store), texts_(std::move(texts))
{
    setAttribute(Qt::WA_TranslucentBackground);
    if (store_)
        connect(store_, &CalendarAccessStore::authorizedChanged, this, qOverload<>(&QWidget::update));
}

CalendarListView::Content CalendarListView::content() const
{
    // A missing store counts as missing access, so the rows are not consulted in that case.
    if (!store_ || !store_->authorized())
        return Content::prompt;
    return rowCount() == 0 ? Content::empty : Content::list;
}

void CalendarListView::appeared()
{
    if (store_)
        store_->refresh();
}

void CalendarListView::rowsChanged()
{
    // A shorter list could leave the old offset past its end, so the scroll is clamped before the
    // repaint.
    scroll_.clamp(contentHeight(), height());
    update();
}

double CalendarListView::contentHeight() const
{
    const int n = rowCount();
    if (n == 0)
        return 0;
    double h = 0;
    for (int i = 0; i < n; ++i)
        h += rowHeight(i);
    // Spacing lies between rows only: three rows of 20 with a spacing of 4 make 68.
    return h + rowSpacing() * double(n - 1);
}

void CalendarListView::resizeEvent(QResizeEvent* event)
{
    TileView::resizeEvent(event);
    // A new width can also change the row heights where titles wrap, so the content is measured
    // again here.
    scroll_.clamp(contentHeight(), height());
}

void CalendarListView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Last paint's areas go first, or a control that has moved or gone would still take clicks.
    taps_.clear();
    button_ = QRectF();
    paintStarted();
    const Theme& t = theme();
    const QRectF area(rect());

    switch (content()) {
    case Content::prompt:
        button_ = CalendarTileParts::paintAccessPrompt(p, area, texts_.symbol, texts_.prompt, texts_.button, t,
                                                       taps_, [this] {
                                                           if (store_)
                                                               store_->requestAccess();
                                                       });
        return;
    case Content::empty:
        TileText::drawLine(p, area, texts_.empty, TileText::font(11), t.textSecondary.color(), Qt::AlignCenter, 0.8);
        return;
    case Content::list:
        break;
    }

    // The list starts at the top of the tile and scrolls when it is longer than the tile.
    double y = -scroll_.offset();
    p.save();
    p.setClipRect(area);
    const int n = rowCount();
    for (int i = 0; i < n; ++i) {
        const double h = rowHeight(i);
        const QRectF row(0, y, area.width(), h);
        y += h + rowSpacing();
        // y has already moved on, so skipping a row does not shift the later ones. At offset 30
        // with rows of 20 and spacing 4, row 0 spans -30 to -10 and is skipped; row 1 spans -6 to
        // 14 and is drawn clipped.
        if (row.bottom() < 0 || row.top() > area.height())
            continue;
        paintRow(p, i, row, area, t);
    }
    p.restore();
}

void CalendarListView::mousePressEvent(QMouseEvent* event)
{
    pressed_ = isPreview() || event->button() != Qt::LeftButton ? QRectF() : taps_.areaAt(event->position());
    if (!pressed_.isEmpty())
        event->accept();
    else
        TileView::mousePressEvent(event);
}

void CalendarListView::mouseReleaseEvent(QMouseEvent* event)
{
    // Taking the rectangle clears it, so one press can answer only one release, whichever button
    // that is.
    const QRectF pressed = std::exchange(pressed_, QRectF());
    if (pressed.isEmpty() || event->button() != Qt::LeftButton) {
        TileView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
    taps_.tapReleased(pressed, event->position());
}

void CalendarListView::wheelEvent(QWheelEvent* event)
{
    if (content() == Content::list && scroll_.wheel(event, contentHeight(), height())) {
        update();
        event->accept();
        return;
    }
    TileView::wheelEvent(event);
}
