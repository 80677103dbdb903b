/*
 * Supplies the shared market list with stock quotes and draws one row for each. The view keeps no
 * copy of the data: row count, loading state and texts are read from the store on demand, and the
 * store's signals lead to contentChanged(), which corrects the scroll offset and repaints. The
 * store may be absent; the tile then has no rows, says "No data", and saving or refreshing does
 * nothing.
 */
#include "Widgets/Online/StocksWidget.h"

#include "Services/Core/CNumberText.h"
#include "Services/Online/StocksStore.h"
#include "Theme/Fonts.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/NamedColors.h"
#include "Widgets/Online/OnlineContext.h"
#include "Widgets/Kit/TileText.h"

#include <QPainter>

WidgetMetadata StocksWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("stocks");
    m.displayName = QStringLiteral("Stocks");
    m.symbol = sym("chart.line.uptrend.xyaxis");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large, WidgetSize::tall, WidgetSize::wideTall, WidgetSize::huge};
    m.defaultSize = WidgetSize::large;
    // No timed refresh is requested; repaints follow the store's signals.
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition StocksWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<StocksWidgetView>();
    return d;
}

QString StocksWidget::priceText(double price)
{
    return CNumberText::fixedText(price, 2);
}

// The narrow tall tile drops one decimal: 1.27 becomes "+1.3%" there and "+1.27%" elsewhere.
QString StocksWidget::percentText(double percent, bool tall)
{
    return CNumberText::signedFixedText(percent, tall ? 1 : 2) + QLatin1Char('%');
}

StocksWidgetView::StocksWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent)
    : MarketListTile(env, size, std::move(instance), parent)
{
    if (StocksStore* store = onlineOf(env).stocks) {
        connect(store, &StocksStore::quotesChanged, this, &StocksWidgetView::contentChanged);
        // Loading matters too, because it switches the text of an empty list between "Loading…"
        // and "No data".
        connect(store, &StocksStore::loadingChanged, this, &StocksWidgetView::contentChanged);
    }
}

QFont StocksWidgetView::titleFont() const
{
    return Fonts::system(10, QFont::DemiBold);
}

int StocksWidgetView::rowCount() const
{
    return onlineOf(env()).stocks ? static_cast<int>(onlineOf(env()).stocks->quotes().size()) : 0;
}

bool StocksWidgetView::isLoading() const
{
    return onlineOf(env()).stocks && onlineOf(env()).stocks->loading();
}

double StocksWidgetView::rowHeight() const
{
    // A tall tile stacks symbol, price and change in one row, the other sizes put them side by
    // side.
    return isTall() ? MarketRows::kTallRowHeight : 16;
}

// Uses the store without a check: rowCount() is 0 without one, and the base class then paints no
// rows.
void StocksWidgetView::paintRow(QPainter& p, const QRectF& r, int row, const Theme& theme) const
{
    const StocksStore::Quote& q = onlineOf(env()).stocks->quotes().at(row);
    // An unchanged price counts as up, so it gets the green arrow.
    const bool up = q.change >= 0;
    const QColor primary = theme.textPrimary.color();
    const QColor tint = up ? NamedColors::green() : NamedColors::red();
    const QString arrow = up ? sym("arrow.up.right") : sym("arrow.down.right");
    const QString price = StocksWidget::priceText(q.price);
    const QString percent = StocksWidget::percentText(q.changePercent, isTall());
    const QFont symbolFont = Fonts::system(11, QFont::DemiBold);
    if (isTall()) {
        MarketRows::drawTallRow(p, r, q.symbol, price, arrow, percent, primary, tint);
        return;
    }
    const QFont priceFont = Fonts::rounded(11);
    const QFont percentFont = Fonts::system(10, QFont::DemiBold);
    // The symbol has a fixed column of 50, so the prices of all rows start at the same place.
    TileText::drawLine(p, QRectF(r.left(), r.top(), 50, r.height()), q.symbol, symbolFont, primary);
    // Arrow, gap and measured text, plus 1 to spare. A text 40 wide makes this 51; in a row 200
    // wide the price then runs from 56 to 145 and has 89 to itself.
    const double changeW = 8 + 2 + MarketRows::width(percent, percentFont) + 1;
    const double priceX = r.left() + 50 + 6;
    const double priceW = std::max(0.0, r.right() - changeW - 4 - priceX);
    // On a narrow tile the price gives way before the change: it shrinks, then it is cut.
    TileText::drawLine(p, QRectF(priceX, r.top(), priceW, r.height()), price, priceFont, primary, Qt::AlignLeft | Qt::AlignVCenter, 0.8);
    MarketRows::drawChange(p, QRectF(r.right() - changeW, r.top(), changeW, r.height()), arrow, 8, 2, percent, percentFont, tint);
}

QList<ListEditorPopover::Field> StocksWidgetView::editorFields() const
{
    const QStringList symbols = onlineOf(env()).stocks ? onlineOf(env()).stocks->symbols() : QStringList();
    return {{QStringLiteral("Symbols (space-separated)"), QStringLiteral("AAPL MSFT NVDA"), symbols.join(QLatin1Char(' '))}};
}

void StocksWidgetView::save(const QStringList& texts)
{
    // The editor has a single field, so the first text is the whole list. It is passed on unsplit,
    // and an emptied field is passed on as well.
    if (onlineOf(env()).stocks && !texts.isEmpty())
        onlineOf(env()).stocks->setSymbols(texts.first());
}

void StocksWidgetView::refreshStore()
{
    if (onlineOf(env()).stocks)
        onlineOf(env()).stocks->refresh();
}
