#include "Widgets/Kit/PercentRing.h"

#include "Theme/Fonts.h"
#include "Theme/RingGauge.h"
#include "Theme/RollingNumber.h"

#include <cmath>

PercentRing::PercentRing(const AppearanceSettings* appearance, QWidget* parent)
    : QWidget(parent),
      gauge_(new RingGauge(0, kLineWidth, Qt::white, Qt::gray, appearance, this)),
      number_(new RollingNumber(QStringLiteral("0"), Fonts::rounded(kNumberSize, QFont::Bold), Qt::white, appearance,
                                this))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void PercentRing::set(double value, const QString& text, const QColor& tint, const QColor& track, const QColor& textColor)
{
    gauge_->setColors(tint, track);
    const double shown = ringValue(value);
    if (shown != gauge_->value())
        gauge_->setValue(shown);
    number_->setText(text);
    number_->setColor(textColor);
}

double PercentRing::ringValue(double value)
{
    // The number under the ring is a whole percentage: the arc stands on the same whole
    // percentage, so a load that wavers within one percent leaves the ring (and the panel beneath
    // it) still instead of springing by a pixel at every reading.
    if (!std::isfinite(value))
        return value;
    return std::floor(value * 100) / 100;
}

void PercentRing::resizeEvent(QResizeEvent*)
{
    gauge_->setGeometry(rect());
    number_->setGeometry(rect());
}
