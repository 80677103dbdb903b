/*
 * Draws a level pill from the kind and level it holds. The setters store a value and ask for a
 * repaint; painting derives icon, percent text and bar fill through the same limiting step, so an
 * out-of-range level shows alike in all three. A theme change also repaints, and colours are
 * looked up at each paint.
 */
#include "Notch/NotchHUDView.h"

#include "Platform/Core/CheckedConversion.h"
#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"
#include "Theme/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

NotchHUDView::NotchHUDView(const NotchEnvironment& env, HUDType type, QWidget* parent)
    : QWidget(parent), env_(env), type_(type)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Clicks and pointer moves go to what lies below the pill.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    if (env_.themeStore)
        connect(env_.themeStore, &ThemeStore::currentChanged, this, qOverload<>(&QWidget::update));
}

void NotchHUDView::setType(const HUDType& type)
{
    type_ = type;
    update();
}

void NotchHUDView::setOpacity(double opacity)
{
    // Without the finite check a NaN would pass the clamp and never equal the stored opacity.
    const double o = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 1.0;
    if (o == opacity_)
        return;
    opacity_ = o;
    update();
}

double NotchHUDView::shownLevel(double level)
{
    return std::isnan(level) ? 0.0 : std::clamp(level, 0.0, 1.0);
}

QString NotchHUDView::iconName(const HUDType& type)
{
    if (type.kind == HUDType::Kind::brightness)
        return sym("sun.max.fill");
    const double level = shownLevel(type.level);
    // A level of 0.004 is not silence: it gets one wave although the text reads 0%.
    if (level == 0)
        return sym("speaker.slash.fill");
    if (level < 0.33)
        return sym("speaker.wave.1.fill");
    if (level < 0.66)
        return sym("speaker.wave.2.fill");
    return sym("speaker.wave.3.fill");
}

QString NotchHUDView::percentText(double level)
{
    // A level of a whole percent arrives as the nearest binary fraction, which may lie a hair
    // below it (0.57 × 100 is 56.99999…): that hair does not take a percent off.
    const double hundredths = std::trunc(shownLevel(level) * 100.0 + 1e-4);
    // The added hair cannot round up: 0.999 becomes 99.9001 and reads 99%.
    return QString::number(CheckedConversion::clampedInt(hundredths, 0, 100, 0)) + QLatin1Char('%');
}

double NotchHUDView::fillWidth(double level, double barWidth)
{
    return std::max(4.0, shownLevel(level) * std::max(0.0, barWidth));
}

void NotchHUDView::paintEvent(QPaintEvent*)
{
    const Theme theme = currentTheme(env_.themeStore);
    if (opacity_ <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);

    // The padded row sits in the middle of the 24-point frame.
    const QRectF pill = QRectF(rect()).adjusted(0.4, 0.4, -0.4, -0.4);
    QPainterPath bg;
    bg.addRoundedRect(pill, 10, 10);
    p.fillPath(bg, QColor(0, 0, 0, 64));
    // The pill's 0.4 inset is half this pen's width, which keeps the outline inside the widget.
    p.setPen(QPen(QColor(255, 255, 255, 15), 0.8));
    p.drawPath(bg);

    const QRectF row = QRectF(rect()).adjusted(10, 4, -10, -4);
    const QRectF icon(row.left(), row.top(), 14, row.height());
    Symbols::paint(p, icon, iconName(type_), theme.accent.color(), 12);

    const QRectF percent(row.right() - 24, row.top(), 24, row.height());
    p.setFont(Fonts::monospaced(8, QFont::Bold));
    p.setPen(theme.textPrimary.color());
    p.drawText(percent, Qt::AlignRight | Qt::AlignVCenter, percentText(type_.level));

    const double barLeft = icon.right() + 8;
    // At a width of 180 the icon ends at 24 and the percent starts at 146, so the bar spans 32 to
    // 138.
    const double barWidth = std::max(0.0, percent.left() - 8 - barLeft);
    const QRectF track(barLeft, row.center().y() - 2, barWidth, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 31));
    p.drawRoundedRect(track, 2, 2);
    p.setBrush(theme.accent.color());
    // The fill's minimum of 4 can exceed a very narrow track, hence the second limit.
    p.drawRoundedRect(QRectF(track.left(), track.top(), std::min(fillWidth(type_.level, barWidth), barWidth), 4), 2,
                      2);
}
