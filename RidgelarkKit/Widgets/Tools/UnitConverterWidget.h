#pragma once
// The unit converter tile ("unit_converter"): a typed number converted between two units of one
// category. The wide tile is one compact row (the category stepped by one button, the units only
// swapped); the large tile has a chip per category, a menu per unit and a summary line. The state
// lives in the view and starts afresh (1 metre to kilometres) whenever the tile is built.
#include "Services/Tools/UnitConversion.h"
#include "Widgets/Kit/TileClick.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QRectF>
#include <vector>

class QLineEdit;
class QMenu;
class RollingNumber;
class SpringAnimator;

struct UnitConverterWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
    // The symbol of a category: "ruler", "scalemass", "thermometer.medium",
    // "gauge.with.dots.needle.33percent".
    static QString symbol(ConversionCategory category);
    // The large tile's summary line ("1 m = 0.0010 km"), or nullopt when the input is no number.
    static std::optional<QString> summary(const UnitConverter& converter);
};

class UnitConverterView : public TileView {
    Q_OBJECT
public:
    UnitConverterView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                      QWidget* parent = nullptr);
    ~UnitConverterView() override;

    const UnitConverter& converter() const { return converter_; }
    bool isWide() const { return wide_; }
    QLineEdit* input() const { return input_; }
    RollingNumber* result() const { return result_; }
    // The turn of the swap symbol as drawn now (it follows swapRotation with a spring).
    double shownRotation() const { return shownRotation_; }

    // Tap targets after the last layout (empty where the layout has none).
    QRectF swapRect() const { return swap_; }
    QRectF categoryButtonRect() const { return categoryButton_; }
    const std::vector<QRectF>& chipRects() const { return chips_; }
    QRectF fromMenuRect() const { return fromMenu_; }
    QRectF toMenuRect() const { return toMenu_; }
    QRectF summaryRect() const { return summary_; }

    // What the taps do.
    void swap();
    void stepCategory();
    void chooseCategory(ConversionCategory category);
    void chooseUnit(bool source, int index);
    // The unit menu of one side, as it opens on a tap (the caller owns it).
    QMenu* buildUnitMenu(bool source, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void themeChanged() override;

private:
    enum class Target { none, swap, category, chip0, chip1, chip2, chip3, fromMenu, toMenu };
    Target targetAt(QPointF point) const;
    void activate(Target target);
    void refresh();
    void relayout();
    void applyColors();
    void paintWide(QPainter& p);
    void paintLarge(QPainter& p);
    void paintSwap(QPainter& p, double symbolSize, bool circle);
    void paintMenu(QPainter& p, const QRectF& rect, int unit);

    bool wide_ = false;
    UnitConverter converter_;
    QLineEdit* input_ = nullptr;
    RollingNumber* result_ = nullptr;
    SpringAnimator* spin_ = nullptr;
    double shownRotation_ = 0;
    TileClick<Target> click_;

    QRectF fromAbbr_, toAbbr_, inputBox_, resultBox_, swap_, categoryButton_, fromMenu_, toMenu_, summary_;
    std::vector<QRectF> chips_;
    // Chips too narrow for their natural width show their names only, all in one size.
    bool compactChips_ = false;
};
