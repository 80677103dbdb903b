#pragma once
// The calculator tile ("calculator"): a one-line display above a keypad of 19 keys, the same
// layout stretched over every size. Its entry state lives in the view: it starts at "0" whenever
// the tile is built and is dropped with it. A click on the tile gives it the keyboard, so typed
// digits and operators work too.
#include "Services/Tools/CalculatorEngine.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QRectF>
#include <vector>

struct CalculatorWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

class CalculatorView : public TileView {
    Q_OBJECT
public:
    CalculatorView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                   QWidget* parent = nullptr);

    const CalculatorEngine& engine() const { return engine_; }

    struct KeyFrame {
        QString label;
        QRectF rect;
    };
    // Where the display and each key sit after the last layout, keys in row order.
    QRectF displayRect() const { return display_; }
    const std::vector<KeyFrame>& keyFrames() const { return keys_; }
    // The font the display text is drawn in at the current width (shrunk for long numbers).
    QFont displayFont() const;

    // Acts as a click on the key with this label.
    void pressKey(const QString& label);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void relayout();
    int keyAt(QPointF point) const;
    QRectF displayTextRect() const;

    CalculatorEngine engine_;
    QRectF display_;
    std::vector<KeyFrame> keys_;
    std::vector<int> styles_; // CalculatorKeypad::Style of each key
    int pressed_ = -1;        // index of the key under a held mouse button
    TextLine displayText_;
};
