/*
 * Shows a stopwatch store as one line of digits above two buttons. The buttons change only the
 * store; its runningChanged signal, a theme change and the tile's appearing lead to refresh(),
 * which sets the symbol and decides whether the 50 ms timer runs. Each timeout goes to frame(),
 * which compares the new text with the last one and repaints just the digits' rectangle. The view
 * keeps no time of its own: painting asks the store again for the elapsed time.
 */
#include "Widgets/Time/StopwatchWidget.h"

#include "Platform/Time/WallClock.h"
#include "Services/Time/StopwatchStore.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/TileText.h"
#include "Theme/Fonts.h"
#include "Theme/Symbols.h"
#include "Widgets/Time/TimeContext.h"
#include "Widgets/Time/TimeTexts.h"
#include "Widgets/Time/TimeTileParts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

WidgetMetadata StopwatchWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("stopwatch");
    m.displayName = QStringLiteral("Stopwatch");
    m.symbol = sym("stopwatch");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::never();
    return m;
}

WidgetDefinition StopwatchWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<StopwatchView>();
    return d;
}

namespace {

// Measuring and painting both take the font from here, so the rectangle a frame repaints fits the
// digits drawn in it.
QFont digitsFont(WidgetSize size)
{
    return Fonts::rounded(size == WidgetSize::small ? 15 : 23, QFont::Bold);
}

} // namespace

StopwatchView::StopwatchView(const TileContext& environment, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent)
    : TileView(environment, size, std::move(instance), parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // The button's square is the symbol size plus 6: 18 pixels on the small tile, 20 on the
    // others.
    const double symbolSize = tileSize() == WidgetSize::small ? 12 : 14;
    const Theme& theme = this->theme();
    startStop_ = new TileSymbolButton(sym("play.fill"), symbolSize, theme.accent.color(), symbolSize + 6, this);
    reset_ = new TileSymbolButton(sym("arrow.counterclockwise"), symbolSize, theme.textSecondary.color(),
                                  symbolSize + 6, this);
    connect(startStop_, &QAbstractButton::clicked, this, [this] {
        if (timeOf(env()).stopwatch)
            timeOf(env()).stopwatch->toggle();
    });
    connect(reset_, &QAbstractButton::clicked, this, &StopwatchView::resetStopwatch);
    frames_.setInterval(50);
    connect(&frames_, &QTimer::timeout, this, &StopwatchView::frame);
    if (timeOf(env()).stopwatch)
        connect(timeOf(env()).stopwatch, &StopwatchStore::runningChanged, this, &StopwatchView::refresh);
    // The buttons must exist by now, since refresh() uses them. shown_ is still false, so no
    // frames start until appeared().
    refresh();
}

QString StopwatchView::format(double elapsed)
{
    return TimeTexts::stopwatchText(elapsed);
}

// Without a store the text is that of zero, "00:00.00".
QString StopwatchView::elapsedText() const
{
    if (!timeOf(env()).stopwatch)
        return format(0);
    const QDateTime now = clockNow();
    return format(timeOf(env()).stopwatch->elapsed(now));
}

// The accumulated time and the start are cleared before running is turned off, so a refresh() set
// off by runningChanged already finds them cleared.
void StopwatchView::resetStopwatch()
{
    StopwatchStore* store = timeOf(env()).stopwatch;
    if (!store)
        return;
    store->setAccumulated(0);
    store->setStartedAt(std::nullopt);
    store->setRunning(false);
}

void StopwatchView::refresh()
{
    const Theme& theme = this->theme();
    const bool running = timeOf(env()).stopwatch && timeOf(env()).stopwatch->running();
    startStop_->setSymbol(running ? sym("pause.fill") : sym("play.fill"));
    startStop_->setColor(theme.accent.color());
    reset_->setColor(theme.textSecondary.color());
    // Frames only while the stopwatch runs and the tile is on screen.
    if (running && shown_)
        frames_.start();
    else
        frames_.stop();
    // Repaints the whole tile, unlike frame(), because the buttons' state may have changed too.
    update();
}

void StopwatchView::frame()
{
    ++framesPassed_;
    // Only the digits are drawn again, and only when the shown hundredths changed.
    const QString text = elapsedText();
    if (text == shownText_)
        return;
    // The rectangle depends on the number of characters, not on which digits they are, so it is
    // measured again only when the length changes, as from "99:59.99" (8) to "100:00.00" (9).
    if (text.size() != digitsLength_) {
        digitsRect_ = digitsRectFor(text);
        digitsLength_ = text.size();
    }
    shownText_ = text;
    update(digitsRect_);
}

QRect StopwatchView::digitsRectFor(const QString& text) const
{
    // The widest a text of this length gets (every digit an 8), centred, with a pixel of room for
    // smoothing on either side.
    QString widest = text;
    for (QChar& c : widest)
        if (c.isDigit())
            c = QLatin1Char('8');
    const QRectF line = textRect();
    // The 4 extra pixels are split between the two sides, and the width stops at the tile's own.
    // toAlignedRect() rounds outward, so no fraction of a pixel is left out of the repaint.
    const double w = std::min(line.width(), QFontMetricsF(digitsFont(tileSize())).horizontalAdvance(widest) + 4);
    return QRectF(line.center().x() - w / 2, line.top(), w, line.height()).toAlignedRect();
}

// shown_ must be set before refresh(), which reads it to decide on the timer.
void StopwatchView::appeared()
{
    shown_ = true;
    refresh();
}

// Stopping the frames loses no time, because the elapsed time comes from the store and not from
// counting frames.
void StopwatchView::disappeared()
{
    shown_ = false;
    frames_.stop();
}

// Centres the digits, a gap of 6 and the button row as one block. With a height of 100, a line of
// 30 and buttons of 20 the block is 56 high, so the digits start at 22.
QRectF StopwatchView::textRect() const
{
    const double textH = TimeTileParts::lineHeight(digitsFont(tileSize()));
    const double total = textH + 6 + startStop_->height();
    return QRectF(0, (height() - total) / 2, width(), textH);
}

void StopwatchView::resizeEvent(QResizeEvent*)
{
    const QRectF text = textRect();
    const double rowW = startStop_->width() + 16 + reset_->width();
    const double x = (width() - rowW) / 2;
    // This 6 is the gap textRect() counted in; the two must change together or the block is no
    // longer centred.
    const double y = text.bottom() + 6;
    startStop_->move(qRound(x), qRound(y));
    reset_->move(qRound(x + startStop_->width() + 16), qRound(y));
    // The centre and width have moved, so the rectangle is renewed here even though the text's
    // length may be the same.
    const QString shown = elapsedText();
    digitsRect_ = digitsRectFor(shown);
    digitsLength_ = shown.size();
}

void StopwatchView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    TileText::drawLine(p, textRect(), elapsedText(), digitsFont(tileSize()), theme().textPrimary.color(),
                            Qt::AlignCenter, 0.6);
}
