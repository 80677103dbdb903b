/*
 * Shows the exchange rates of a CurrencyStore as rows of a MarketListTile, with the base currency
 * in the title. The store's signals for rates, loading and base lead to contentChanged, and the
 * overrides then read the current state from the store. The editor's two texts go back to the
 * store in one configure call. Without a store the title falls back to EUR, the list is empty, and
 * saving or refreshing does nothing.
 */
#include "Widgets/Online/CurrencyWidget.h"

#include "Services/Core/CNumberText.h"
#include "Services/Online/CurrencyStore.h"
#include "Theme/Fonts.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Online/OnlineContext.h"
#include "Widgets/Kit/TileText.h"

#include <QPainter>

WidgetMetadata CurrencyWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("currency");
    m.displayName = QStringLiteral("Currency");
    m.symbol = sym("dollarsign.arrow.circlepath");
    m.allowedSizes = {WidgetSize::wide, WidgetSize::large, WidgetSize::tall, WidgetSize::huge};
    m.defaultSize = WidgetSize::large;
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition CurrencyWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<CurrencyView>();
    return d;
}

QString CurrencyWidget::valueText(double value)
{
    // The number of decimals follows the unrounded value, so 99.9996 keeps three and reads
    // "100.000", while 100 reads "100.0".
    return CNumberText::fixedText(value, value >= 100 ? 1 : 3);
}

CurrencyView::CurrencyView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent)
    : MarketListTile(env, size, std::move(instance), parent)
{
    if (CurrencyStore* store = onlineOf(env).currency) {
        connect(store, &CurrencyStore::ratesChanged, this, &CurrencyView::contentChanged);
        connect(store, &CurrencyStore::loadingChanged, this, &CurrencyView::contentChanged);
        // The title shows the base, so a new base has to update the tile even before new rates
        // arrive.
        connect(store, &CurrencyStore::baseChanged, this, &CurrencyView::contentChanged);
    }
}

QString CurrencyView::title() const
{
    return QStringLiteral("1 ") + (onlineOf(env()).currency ? onlineOf(env()).currency->base() : QStringLiteral("EUR"));
}

QFont CurrencyView::titleFont() const
{
    return Fonts::system(11, QFont::DemiBold);
}

QColor CurrencyView::titleColor(const Theme& theme) const
{
    return theme.textPrimary.color();
}

int CurrencyView::rowCount() const
{
    // With no store there are no rows, which is what lets paintRow use the store without a check.
    return onlineOf(env()).currency ? static_cast<int>(onlineOf(env()).currency->rates().size()) : 0;
}

bool CurrencyView::isLoading() const
{
    return onlineOf(env()).currency && onlineOf(env()).currency->loading();
}

double CurrencyView::rowHeight() const
{
    // A tall row holds the code line (12) above the value line (18), the two heights paintRow
    // uses; change them together.
    return isTall() ? 30 : 18;
}

void CurrencyView::paintRow(QPainter& p, const QRectF& r, int row, const Theme& theme) const
{
    // Expects a row below rowCount, and with it a store.
    const CurrencyStore::Rate& rate = onlineOf(env()).currency->rates().at(row);
    const QString value = CurrencyWidget::valueText(rate.value);
    if (isTall()) {
        TileText::drawLine(p, QRectF(r.left(), r.top(), r.width(), 12), rate.code, Fonts::system(9, QFont::DemiBold),
                           theme.textSecondary.color());
        TileText::drawLine(p, QRectF(r.left(), r.top() + 12, r.width(), 18), value, Fonts::rounded(14, QFont::DemiBold),
                           theme.textPrimary.color(), Qt::AlignLeft | Qt::AlignVCenter, 0.7);
        return;
    }
    TileText::drawLine(p, QRectF(r.left(), r.top(), 42, r.height()), rate.code, Fonts::system(11, QFont::DemiBold),
                       theme.textSecondary.color());
    // The code has a fixed column of 42 and a gap of 4, so the values share one right-aligned
    // column: in a row 120 wide it is 74 wide. On a row narrower than 46 the width is held at 0.
    const double valueX = r.left() + 42 + 4;
    TileText::drawLine(p, QRectF(valueX, r.top(), std::max(0.0, r.right() - valueX), r.height()), value,
                       Fonts::rounded(13, QFont::DemiBold), theme.textPrimary.color(), Qt::AlignRight | Qt::AlignVCenter);
}

QList<ListEditorPopover::Field> CurrencyView::editorFields() const
{
    CurrencyStore* store = onlineOf(env()).currency;
    // The order matters: save reads the first text as the base and the second as the targets.
    return {
        {QStringLiteral("Base"), QStringLiteral("EUR"), store ? store->base() : QString()},
        {QStringLiteral("Targets (space-separated)"), QStringLiteral("USD GBP CHF"),
         store ? store->targets().join(QLatin1Char(' ')) : QString()},
    };
}

void CurrencyView::save(const QStringList& texts)
{
    // Base and targets are applied together; a list of any other length is ignored rather than
    // applied in part.
    if (onlineOf(env()).currency && texts.size() == 2)
        onlineOf(env()).currency->configure(texts.at(0), texts.at(1));
}

void CurrencyView::refreshStore()
{
    if (onlineOf(env()).currency)
        onlineOf(env()).currency->refresh();
}
