#pragma once
// The stocks tile ("stocks"): "Markets" over the user's quotes, each with its price and its change
// in percent, green with an up arrow or red with a down arrow; the edit button opens the symbol
// list editor.
#include "Widgets/Online/MarketListTile.h"
#include "Widgets/Grid/WidgetMetadata.h"

struct StocksWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    // "1234.50": two decimals, a point, no grouping.
    static QString priceText(double price);
    // "+2.35%" on one-line rows, "+2.3%" on the two-line rows of a tall tile.
    static QString percentText(double percent, bool tall);
};

class StocksWidgetView : public MarketListTile {
    Q_OBJECT
public:
    StocksWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent = nullptr);

protected:
    QString title() const override { return QStringLiteral("Markets"); }
    QFont titleFont() const override;
    int rowCount() const override;
    bool isLoading() const override;
    double rowHeight() const override;
    void paintRow(QPainter& painter, const QRectF& rect, int row, const Theme& theme) const override;
    QList<ListEditorPopover::Field> editorFields() const override;
    int editorWidth() const override { return 200; }
    bool savesOnReturn() const override { return true; }
    void save(const QStringList& texts) override;
    void refreshStore() override;
};
