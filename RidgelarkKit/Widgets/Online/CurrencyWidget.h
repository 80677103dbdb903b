#pragma once
// The currency tile ("currency"): "1 EUR" over the rates from the base to each target; the edit
// button opens the editor for the base and the targets, which saves only with "Save".
#include "Widgets/Online/MarketListTile.h"
#include "Widgets/Grid/WidgetMetadata.h"

struct CurrencyWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    // "%.1f" from 100 up (on the value as it is), else "%.3f": "162.4", "1.082".
    static QString valueText(double value);
};

class CurrencyView : public MarketListTile {
    Q_OBJECT
public:
    CurrencyView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent = nullptr);

protected:
    QString title() const override;
    QFont titleFont() const override;
    QColor titleColor(const Theme& theme) const override;
    int rowCount() const override;
    bool isLoading() const override;
    double rowHeight() const override;
    double rowSpacing() const override { return 5; }
    void paintRow(QPainter& painter, const QRectF& rect, int row, const Theme& theme) const override;
    QList<ListEditorPopover::Field> editorFields() const override;
    int editorWidth() const override { return 220; }
    bool savesOnReturn() const override { return false; }
    void save(const QStringList& texts) override;
    void refreshStore() override;
};
