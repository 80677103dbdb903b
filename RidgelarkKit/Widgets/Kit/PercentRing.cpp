#include "Widgets/Kit/PercentRing.h"

#include "Theme/Fonts.h"
#include "Theme/RingGauge.h"
#include "Theme/RollingNumber.h"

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
    if (value != gauge_->value())
        gauge_->setValue(value);
    number_->setText(text);
    number_->setColor(textColor);
}

void PercentRing::resizeEvent(QResizeEvent*)
{
    gauge_->setGeometry(rect());
    number_->setGeometry(rect());
}
