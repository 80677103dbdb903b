#pragma once
// A ring gauge with a whole percentage in its centre, as the CPU, memory and disk tiles draw it:
// a 6-point ring over a track, and the number in bold rounded digits that roll when they change.
#include <QColor>
#include <QWidget>

class AppearanceSettings;
class RingGauge;
class RollingNumber;

class PercentRing : public QWidget {
    Q_OBJECT
public:
    // Moves at once where `appearance` asks for reduced motion (none: full motion).
    explicit PercentRing(const AppearanceSettings* appearance, QWidget* parent = nullptr);

    // The fraction the ring shows (the arc stands on its whole percentage, see ringValue()), the
    // number in its centre and the colours.
    void set(double value, const QString& text, const QColor& tint, const QColor& track, const QColor& textColor);

    // The fraction the arc is drawn at for a value: its whole percentage, below it (the number
    // shows the whole part too); values that are not finite pass as they are.
    static double ringValue(double value);

    const RingGauge* gauge() const { return gauge_; }
    const RollingNumber* number() const { return number_; }

    static constexpr double kLineWidth = 6;
    static constexpr double kNumberSize = 14;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RingGauge* gauge_;
    RollingNumber* number_;
};
