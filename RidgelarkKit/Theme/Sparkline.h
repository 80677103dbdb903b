#pragma once
#include <QColor>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QWidget>
#include <vector>

class AppearanceSettings;

// A line chart of values 0…1, oldest first, with a shaded area under it. The line draws itself
// from left to right when first shown (drawn whole at once with reduced motion, as `appearance`
// says; none means full motion).
class Sparkline : public QWidget {
    Q_OBJECT
public:
    Sparkline(std::vector<double> values, QColor color, const AppearanceSettings* appearance,
              QWidget* parent = nullptr);

    void setValues(std::vector<double> values);
    const std::vector<double>& values() const { return values_; }
    void setColor(const QColor& color);
    const QColor& color() const { return color_; }
    // Whether the line has been shown and is drawn whole (its entrance has ended).
    bool isRevealed() const { return revealed_ && revealAnim_.state() != QAbstractAnimation::Running; }

    static std::vector<QPointF> points(const std::vector<double>& values, const QSizeF& size);
    static QPainterPath linePath(const std::vector<QPointF>& points, double height, bool closed);
    // Draws the chart; `reveal` 0…1 is how much of the line is drawn.
    static void paintChart(QPainter& p, const QRectF& rect, const std::vector<double>& values, const QColor& color,
                           double reveal = 1.0);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const AppearanceSettings* appearance_;
    std::vector<double> values_;
    QColor color_;
    double reveal_ = 0;
    bool revealed_ = false;
    QVariantAnimation revealAnim_;
};
