#pragma once
// The crypto tile ("crypto"): the user's coins with their US-dollar price and 24-hour change,
// green with an up arrow or red with a down arrow; the edit button opens the coin list editor.
#include "Widgets/Online/MarketListTile.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QLocale>

struct CryptoWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    // "$2,500" from 1000 up (whole dollars, grouped as `locale` groups), "$1.50" from 1 up,
    // "$0.1235" below.
    static QString priceText(double value, const QLocale& locale = QLocale());
    // "+2.3%", "-0.0%".
    static QString changeText(double change);
    // "arrow.up.right" from 0 up, else "arrow.down.right".
    static QString arrowSymbol(double change);
};

class CryptoWidgetView : public MarketListTile {
    Q_OBJECT
public:
    CryptoWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent = nullptr);

protected:
    QString title() const override { return QStringLiteral("Crypto"); }
    QFont titleFont() const override;
    int rowCount() const override;
    bool isLoading() const override;
    double rowHeight() const override;
    void paintRow(QPainter& painter, const QRectF& rect, int row, const Theme& theme) const override;
    QList<ListEditorPopover::Field> editorFields() const override;
    int editorWidth() const override { return 220; }
    bool savesOnReturn() const override { return true; }
    void save(const QStringList& texts) override;
    void refreshStore() override;
};
