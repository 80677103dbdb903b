/*
 * Shows the coins of a CryptoStore as rows of a MarketListTile, which asks for the row count,
 * height, drawing and editor fields through the overrides here. The store's change and loading
 * signals both end in contentChanged, so the view holds no coin data itself. The store is looked
 * up through the context on each use and may be missing; the tile then has no rows, and saving or
 * refreshing does nothing. The price, change and arrow texts come from static functions that need
 * no view.
 */
#include "Widgets/Online/CryptoWidget.h"

#include "Services/Core/CNumberText.h"
#include "Services/Online/CryptoStore.h"
#include "Theme/Fonts.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/NamedColors.h"
#include "Widgets/Online/OnlineContext.h"
#include "Widgets/Kit/TileText.h"

#include <QPainter>

WidgetMetadata CryptoWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("crypto");
    m.displayName = QStringLiteral("Crypto");
    m.symbol = sym("bitcoinsign.circle");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large, WidgetSize::tall, WidgetSize::wideTall, WidgetSize::huge};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition CryptoWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<CryptoWidgetView>();
    return d;
}

QString CryptoWidget::priceText(double value, const QLocale& locale)
{
    QString text;
    // The range is chosen on the unrounded value: 999.999 still takes the two-decimal form, not
    // the grouped one.
    if (value >= 1000) {
        QLocale grouped = locale;
        // Switches grouping on even if the given locale leaves it out; the work is done on a copy,
        // so the caller's locale is untouched.
        grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
        text = grouped.toString(value, 'f', 0);
        if (text.isEmpty())
            text = CNumberText::fixedText(value, 0);
    } else if (value >= 1) {
        text = CNumberText::fixedText(value, 2);
    } else {
        text = CNumberText::fixedText(value, 4);
    }
    return QStringLiteral("$") + text;
}

QString CryptoWidget::changeText(double change)
{
    return CNumberText::signedFixedText(change, 1) + QLatin1Char('%');
}

QString CryptoWidget::arrowSymbol(double change)
{
    // Zero counts as a rise, as it does for the tint in paintRow; keep the two tests alike, or
    // arrow and colour would disagree.
    return change >= 0 ? sym("arrow.up.right") : sym("arrow.down.right");
}

CryptoWidgetView::CryptoWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent)
    : MarketListTile(env, size, std::move(instance), parent)
{
    if (CryptoStore* store = onlineOf(env).crypto) {
        connect(store, &CryptoStore::coinsChanged, this, &CryptoWidgetView::contentChanged);
        connect(store, &CryptoStore::loadingChanged, this, &CryptoWidgetView::contentChanged);
    }
}

QFont CryptoWidgetView::titleFont() const
{
    return Fonts::system(10, QFont::DemiBold);
}

int CryptoWidgetView::rowCount() const
{
    // Returning 0 without a store is what keeps paintRow from being asked for a row that does not
    // exist.
    return onlineOf(env()).crypto ? static_cast<int>(onlineOf(env()).crypto->coins().size()) : 0;
}

bool CryptoWidgetView::isLoading() const
{
    return onlineOf(env()).crypto && onlineOf(env()).crypto->loading();
}

double CryptoWidgetView::rowHeight() const
{
    return isTall() ? MarketRows::kTallRowHeight : 16;
}

void CryptoWidgetView::paintRow(QPainter& p, const QRectF& r, int row, const Theme& theme) const
{
    // Needs a store and a row below rowCount; neither is checked here.
    const CryptoStore::Coin& coin = onlineOf(env()).crypto->coins().at(row);
    const QColor primary = theme.textPrimary.color();
    const QColor tint = coin.change24h >= 0 ? NamedColors::green() : NamedColors::red();
    const QString price = CryptoWidget::priceText(coin.price);
    const QString change = CryptoWidget::changeText(coin.change24h);
    const QString arrow = CryptoWidget::arrowSymbol(coin.change24h);
    if (isTall()) {
        MarketRows::drawTallRow(p, r, coin.symbol, price, arrow, change, primary, tint);
        return;
    }
    const QFont symbolFont = Fonts::system(11, QFont::DemiBold);
    const QFont priceFont = Fonts::rounded(11);
    const QFont changeFont = Fonts::system(10, QFont::DemiBold);
    TileText::drawLine(p, QRectF(r.left(), r.top(), 46, r.height()), coin.symbol, symbolFont, primary);
    // Arrow (8), gap (2), measured text and 1 spare. The same 8 and 2 are passed to drawChange
    // below, so both places must change together.
    const double changeW = 8 + 2 + MarketRows::width(change, changeFont) + 1;
    const double priceX = r.left() + 46 + 6;
    // The price gets what the symbol and the change leave. In a row 150 wide with a change text of
    // 30, the change takes 41 and the price 150 - 41 - 4 - 52 = 53; on a very narrow row it stops
    // at 0.
    const double priceW = std::max(0.0, r.right() - changeW - 4 - priceX);
    // On a narrow tile the price gives way before the change: it shrinks, then it is cut.
    TileText::drawLine(p, QRectF(priceX, r.top(), priceW, r.height()), price, priceFont, primary, Qt::AlignLeft | Qt::AlignVCenter, 0.8);
    MarketRows::drawChange(p, QRectF(r.right() - changeW, r.top(), changeW, r.height()), arrow, 8, 2, change, changeFont, tint);
}

QList<ListEditorPopover::Field> CryptoWidgetView::editorFields() const
{
    const QStringList ids = onlineOf(env()).crypto ? onlineOf(env()).crypto->ids() : QStringList();
    // The ids are joined with spaces, the form the label asks for, and save hands the edited text
    // back to the store unsplit.
    return {{QStringLiteral("CoinGecko ids (space-separated)"), QStringLiteral("bitcoin ethereum solana"), ids.join(QLatin1Char(' '))}};
}

void CryptoWidgetView::save(const QStringList& texts)
{
    // The single editor field arrives as the first text; an empty list is ignored.
    if (onlineOf(env()).crypto && !texts.isEmpty())
        onlineOf(env()).crypto->setIDs(texts.first());
}

void CryptoWidgetView::refreshStore()
{
    if (onlineOf(env()).crypto)
        onlineOf(env()).crypto->refresh();
}
