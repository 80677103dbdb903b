#pragma once
// The heads-up display pill shown under the collapsed notch after a volume or brightness change:
// an icon chosen by kind and level, a level bar and the level in percent, on a dark rounded
// background, in the current theme's accent and primary text colours. The controller decides
// when it shows; the root view places it.
#include "Notch/NotchViewModel.h"
#include "Notch/NotchEnvironment.h"

#include <QWidget>

class NotchHUDView : public QWidget {
    Q_OBJECT
public:
    NotchHUDView(const NotchEnvironment& env, HUDType type, QWidget* parent = nullptr);

    const HUDType& type() const { return type_; }
    // Redraws at once; any animation comes from the view's host.
    void setType(const HUDType& type);
    // How much of the pill shows while it comes and goes (1 at rest).
    void setOpacity(double opacity);
    double opacity() const { return opacity_; }

    // The level the pill works with: a level outside 0…1 is limited to it, and one that is not a
    // number counts as 0.
    static double shownLevel(double level);
    // The symbol for a kind and level: the sun for brightness; for volume the slashed speaker at
    // exactly 0, then one, two or three waves below 0.33, below 0.66 and above.
    static QString iconName(const HUDType& type);
    // The level × 100 truncated toward zero, with a percent sign: 0.999 gives "99%".
    static QString percentText(double level);
    // The width of the bar's fill: level × bar width, never narrower than 4 points.
    static double fillWidth(double level, double barWidth);

    static constexpr int kHeight = 24;

    QSize sizeHint() const override { return {180, kHeight}; }
    QSize minimumSizeHint() const override { return {10 + 14 + 8 + 24 + 8 + 24 + 10, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NotchEnvironment env_;
    HUDType type_;
    double opacity_ = 1;
};
