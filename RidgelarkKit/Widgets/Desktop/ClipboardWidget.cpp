#include "Widgets/Desktop/ClipboardWidget.h"

#include "Services/Desktop/ClipboardStore.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Desktop/DesktopContext.h"
#include "Widgets/Kit/TileText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {
constexpr double kRowGap = 3;
constexpr double kRowPadding = 2;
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
    if (store_)
        connect(store_, &ClipboardStore::historyChanged, this, [this] {
            scroll_.clamp(contentHeight(), height());
            update();
        });
    setTicking(true);
}

namespace {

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
    comingOn_ = true;
    TileView::showEvent(event);
    comingOn_ = false;
}

void ClipboardView::lookLater()
{
    if (!store_ || isPreview() || lookWaiting_)
        return;
    lookWaiting_ = true;
    QCoreApplication::postEvent(this, new QEvent(kLookEvent), Qt::LowEventPriority);
}

bool ClipboardView::event(QEvent* event)
{
    if (event->type() != kLookEvent)
        return TileView::event(event);
    lookWaiting_ = false;
    // Only on screen: not in a picture of the tile, and not while it waits behind one.
    if (store_ && isShown() && isVisible())
        store_->capture();
    return true;
}

double ClipboardView::rowHeight() const
{
    return QFontMetricsF(TileText::font(11)).height() + 2 * kRowPadding;
}

double ClipboardView::contentHeight() const
{
    const int n = store_ ? int(store_->history().size()) : 0;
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
    if (!taps_.tap(event->position()))
        TileView::mousePressEvent(event);
}

void ClipboardView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    taps_.clear();
    const Theme& t = theme();
    const QRectF r = QRectF(rect());
    static const QStringList none;
    const QStringList& history = store_ ? store_->history() : none;

    if (lookWhenDrawn_ && isVisible()) {
        lookWhenDrawn_ = false;
        lookLater();
    }

    if (history.isEmpty()) {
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
    const QStringList& shown = store_->shownLines();
    for (qsizetype i = 0; i < history.size(); ++i) {
        const QRectF area(r.left(), y, r.width(), row);
        y += row + kRowGap;
        if (area.bottom() < r.top() || area.top() > r.bottom())
            continue;
        // One line: the start of the text's first line, worked out once by the store.
        TileText::drawLine(p, area.adjusted(0, kRowPadding, 0, -kRowPadding), shown.value(i), font, t.textPrimary.color());
        const QString copied = history.at(i);
        taps_.add(area.intersected(r), [this, copied] {
            if (store_)
                store_->copy(copied);
        });
    }
    p.restore();
}
