#pragma once
#include "Theme/Spring.h"

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

class AppearanceSettings;

// A circular progress ring: a full track and an arc from the top, clockwise, that grows from a
// dot to its value when first shown. A value set as it is shown again is drawn at once; a later
// change springs to the new value when it moves the arc's end by a step (kSpringStepPixels) or
// more; smaller ones are drawn at once. With reduced motion (as `appearance` says; none means full
// motion) every value is drawn at once.
class RingGauge : public QWidget {
    Q_OBJECT
public:
    RingGauge(double value, double lineWidth, QColor tint, QColor track, const AppearanceSettings* appearance,
              QWidget* parent = nullptr);

    // The drawn fraction: the value clamped to 0.001…1 (non-numbers count as 0.001).
    static double clampedFraction(double value);
    // The least drawn fraction; a ring at it (or below) shows its track only.
    static constexpr double kEmpty = 0.001;
    // The least time between two frames of a spring: the pace of the rolling digits, so that a
    // ring and the number on it that change with the same reading move in the same wake-ups.
    static constexpr int kSpringFrameMs = 40;
    // How far the arc's end moves between two frames of a spring, in pixels. The spring keeps its
    // path and its time; a ring that follows a busy machine's load moves at nearly every reading,
    // and three pixels a frame take a third fewer frames than two in its slow start and end, each
    // of which repaints the panel beneath the ring (its middle moves further than that per frame).
    static constexpr double kSpringStepPixels = 3.0;
    // The arc is drawn in this many pieces of equal length from the top.
    static constexpr int kArcPieces = 24;

    void setValue(double value);
    double value() const { return value_; }
    // Changes the arc's and the track's colours (a repaint only when they differ).
    void setColors(const QColor& tint, const QColor& track);
    QColor tint() const { return tint_; }
    // The fraction drawn at this moment (animated).
    double shownFraction() const { return shown_; }
    bool appeared() const { return appeared_; }
    // Whether the entrance or a spring is moving the arc.
    bool isAnimating() const;
    // Paints the ring at a fraction into a rectangle (used by the widget and by renderings).
    // Only what can reach `exposed` (in the painter's coordinates; everything when null) is
    // drawn: pixels outside it may be left as they were.
    static void paintRing(QPainter& p, const QRectF& rect, double fraction, double lineWidth, const QColor& tint,
                          const QColor& track, const QRectF& exposed = QRectF());

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // The length along the arc, in pixels, between two drawn fractions.
    double arcPixels(double fromFraction, double toFraction) const;
    // The part of the view that changes when the arc goes from one drawn fraction to another.
    QRect arcChange(double fromFraction, double toFraction) const;

    const AppearanceSettings* appearance_;
    double value_;
    double lineWidth_;
    QColor tint_;
    QColor track_;
    double shown_ = 0.001;
    bool appeared_ = false;
    // From a repeated show until the event loop turns: the tile's reading as it comes into view.
    bool comingIntoView_ = false;
    QVariantAnimation entrance_;
    SpringAnimator spring_;
};
