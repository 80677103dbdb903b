/*
 * Turns the latest temperature reading into a Face and shows it as a ring with a number, or as a
 * thermometer with a thermal state when there is no CPU value. A tick asks the service to refresh;
 * its signal, like a change of the unit setting, leads to takeReading(). That method compares the
 * new Face with face_, updates the child widgets and requests layout or painting where needed.
 * relayout() and paintEvent() compute the same text stack separately, so their fonts and gaps must
 * stay equal.
 */
#include "Widgets/System/TemperatureWidget.h"

#include "Platform/Core/CheckedConversion.h"
#include "Services/Core/AppSettings.h"
#include "Services/System/TemperatureService.h"
#include "Theme/Fonts.h"
#include "Theme/RingGauge.h"
#include "Theme/RollingNumber.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/System/SystemContext.h"
#include "Widgets/Kit/TileText.h"

#include <QPainter>
#include <algorithm>

namespace {
constexpr double kSpacing = 10;
// Also the inset that keeps the number clear of the ring's stroke in relayout().
constexpr double kLineWidth = 6;
const QColor kOrange(255, 159, 10);
const QColor kRed(255, 69, 58);
} // namespace

WidgetMetadata TemperatureWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("temperature");
    m.displayName = QStringLiteral("Temperature");
    m.symbol = sym("thermometer.medium");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide};
    m.defaultSize = WidgetSize::small;
    m.refresh = RefreshCadence::every(2);
    m.hasSettings = false;
    return m;
}

WidgetDefinition TemperatureWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<TemperatureWidgetView>();
    return d;
}

qint64 TemperatureWidget::display(double celsius, bool inCelsius)
{
    // The conversion comes before the rounding, so 36.6 °C becomes 97.88 and shows as 98 °F;
    // rounding first would give 37 °C and then 98.6.
    const double shown = inCelsius ? celsius : celsius * 9.0 / 5.0 + 32.0;
    // If the conversion yields no integer, the number shown is 0.
    return CheckedConversion::roundedInt64(shown).value_or(0);
}

TemperatureWidget::Face TemperatureWidget::face(const std::optional<TemperatureReading>& reading, bool inCelsius)
{
    Face f;
    // A missing CPU value gives the default Face even if the reading has a battery value, so the
    // battery is not shown without a CPU temperature.
    if (!reading || !reading->cpuMaxC)
        return f;
    const double cpu = *reading->cpuMaxC;
    f.hasCPU = true;
    f.number = QString::number(display(cpu, inCelsius));
    f.unit = inCelsius ? QStringLiteral("°C") : QStringLiteral("°F");
    // 65 °C fills half the ring, (65 - 30) / 70 = 0.5. Values under 30 leave it empty and values
    // over 100 leave it full.
    f.ring = std::clamp((cpu - 30.0) / 70.0, 0.0, 1.0);
    // The higher limit must be tested first, since 80 also satisfies cpu >= 55. The limits use
    // Celsius whatever unit is displayed.
    f.tint = cpu >= 75 ? Tint::red : cpu >= 55 ? Tint::orange : Tint::accent;
    // Filled in for both tile sizes, because this function does not know the size; relayout() and
    // paintEvent() use it on the wide tile alone.
    if (reading->batteryC)
        f.battery = QString::number(display(*reading->batteryC, inCelsius)) + QStringLiteral("°");
    return f;
}

QString TemperatureWidget::thermalStateText(ThermalState state)
{
    // There is no default label, so a compiler can warn when a new state is added; a value
    // matching no case still reaches the dash below.
    switch (state) {
    case ThermalState::nominal: return QStringLiteral("Nominal");
    case ThermalState::fair: return QStringLiteral("Fair");
    case ThermalState::serious: return QStringLiteral("Serious");
    case ThermalState::critical: return QStringLiteral("Critical");
    case ThermalState::unknown: break;
    }
    return QStringLiteral("—");
}

QColor TemperatureWidget::tintColor(Tint tint, const QColor& accent)
{
    switch (tint) {
    case Tint::red: return kRed;
    case Tint::orange: return kOrange;
    case Tint::accent: break;
    }
    // Accent is the one tint that follows the theme; orange and red are fixed colours.
    return accent;
}

// ----------------------------------------------------------------------------------------------

TemperatureWidgetView::TemperatureWidgetView(const TileContext& env, WidgetSize size,
                                             std::optional<WidgetInstance> instance, QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    const Theme& t = theme();
    ring_ = new RingGauge(0, kLineWidth, t.accent.color(), t.textSecondary.color(0.2), env.appearance, this);
    number_ = new RollingNumber(QString(), TileText::font(wide() ? 17 : 15, QFont::Bold, Fonts::Design::rounded),
                                t.textPrimary.color(), env.appearance, this);
    // Passing this view as receiver makes Qt drop the connection when the view is destroyed.
    // Several tiles can follow the same service this way.
    if (systemOf(env).temperature)
        connect(systemOf(env).temperature, &TemperatureService::latestChanged, this, &TemperatureWidgetView::takeReading);
    if (env.appSettings)
        connect(env.appSettings, &AppSettings::celsiusChanged, this, &TemperatureWidgetView::takeReading);
    // Must come after ring_ and number_ are created, because takeReading() uses both without a
    // null test.
    takeReading();
    setTicking(true);
}

bool TemperatureWidgetView::wide() const { return tileSize() == WidgetSize::wide; }
double TemperatureWidgetView::dim() const { return wide() ? 54 : 40; }

void TemperatureWidgetView::tick(const QDateTime&)
{
    // Only a tile on screen refreshes: not the first state drawn while building, not a preview.
    if (isPreview() || !isShown() || !systemOf(env()).temperature)
        return;
    // Cleared before the request, because latestChanged may run takeReading() inside refresh().
    // The flag then tells whether that happened, and the fallback below is skipped if it did.
    tookReading_ = false;
    systemOf(env()).temperature->refresh(); // a reading arrives through latestChanged
    // Without a CPU sensor the tile shows the machine's thermal state, which moves on its own
    // also when no reading arrives (a machine without any sensor).
    if (!tookReading_ && !face_.hasCPU)
        takeReading();
}

void TemperatureWidgetView::takeReading()
{
    tookReading_ = true;
    // Without settings the tile uses Celsius.
    const bool inCelsius = env().appSettings ? env().appSettings->celsius() : true;
    const auto reading = systemOf(env()).temperature ? systemOf(env()).temperature->latest() : std::optional<TemperatureReading>();
    const TemperatureWidget::Face next = TemperatureWidget::face(reading, inCelsius);
    // While a CPU value is shown the old state text is kept, so an unused text does not cause a
    // repaint.
    QString state = stateText_;
    if (!next.hasCPU)
        state = TemperatureWidget::thermalStateText(systemOf(env()).temperature ? systemOf(env()).temperature->thermalState()
                                                                      : ThermalState::unknown);
    // A battery value appearing or vanishing changes the side column's width, and with it the
    // centring. isHidden() reports the ring's own flag even while the tile is off screen, so a
    // ring out of step with the new face also forces a layout.
    const bool layoutChanged = next.hasCPU != face_.hasCPU || next.battery.has_value() != face_.battery.has_value()
        || ring_->isHidden() == next.hasCPU;
    // The number is left out because number_ is a child that draws it; unit, battery and state are
    // painted by this view.
    const bool textChanged = next.unit != face_.unit || next.battery != face_.battery || state != stateText_;
    const bool tintChanged = next.tint != face_.tint;
    // Replaced after the comparisons above, which need the previous face.
    face_ = next;
    stateText_ = state;
    ring_->setVisible(face_.hasCPU);
    number_->setVisible(face_.hasCPU);
    if (face_.hasCPU) {
        number_->setText(face_.number);
        if (ring_->value() != face_.ring)
            ring_->setValue(face_.ring);
        if (tintChanged)
            ring_->setColors(TemperatureWidget::tintColor(face_.tint, theme().accent.color()),
                             theme().textSecondary.color(0.2));
    }
    // Layout runs before the repaint request, since paintEvent() reads ringRect_ and sideRect_.
    if (layoutChanged)
        relayout();
    if (layoutChanged || textChanged)
        update();
}

void TemperatureWidgetView::themeChanged()
{
    const Theme& t = theme();
    ring_->setColors(TemperatureWidget::tintColor(face_.tint, t.accent.color()), t.textSecondary.color(0.2));
    number_->setColor(t.textPrimary.color());
}

void TemperatureWidgetView::resizeEvent(QResizeEvent*) { relayout(); }

void TemperatureWidgetView::relayout()
{
    const double d = dim();
    double sideWidth = 0;
    if (wide()) {
        const QFontMetricsF caption(TileText::font(10, QFont::DemiBold));
        const QFontMetricsF label(TileText::font(10));
        sideWidth = caption.horizontalAdvance(QStringLiteral("CPU"));
        // 14 for the battery symbol and 3 for the gap, the same 17 that paintEvent() adds before
        // the battery text.
        if (face_.battery)
            sideWidth = std::max(sideWidth, 14 + 3 + label.horizontalAdvance(*face_.battery));
        sideWidth = std::ceil(sideWidth) + 1;
    }
    const double total = d + (wide() ? kSpacing + sideWidth : 0);
    // Ring and side column are centred as one group. With a side width of 30 the total is 54 + 10
    // + 30 = 94, so a tile of width 160 starts at 33.
    const double left = (width() - total) / 2;
    ringRect_ = QRectF(left, (height() - d) / 2, d, d);
    sideRect_ = wide() ? QRectF(ringRect_.right() + kSpacing, 0, sideWidth, height()) : QRectF();
    ring_->setGeometry(ringRect_.toAlignedRect());
    // The number over the unit, the two lines overlapping by one point, centred in the ring.
    const QFontMetricsF numberMetrics(TileText::font(wide() ? 17 : 15, QFont::Bold, Fonts::Design::rounded));
    const QFontMetricsF unitMetrics(TileText::font(8, QFont::Medium));
    const double stack = numberMetrics.height() - 1 + unitMetrics.height();
    const double top = ringRect_.center().y() - stack / 2;
    // The number's box loses the stroke on both sides: 54 - 12 = 42 on the wide tile, 40 - 12 = 28
    // on the small one.
    number_->setGeometry(QRectF(ringRect_.left() + kLineWidth, top, d - 2 * kLineWidth, numberMetrics.height())
                             .toAlignedRect());
}

void TemperatureWidgetView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Theme& t = theme();
    const QColor secondary = t.textSecondary.color();
    // This branch centres its own stack on the whole tile and does not use the ring rectangles;
    // takeReading() has hidden the ring and the number.
    if (!face_.hasCPU) {
        // The thermometer above the thermal state, centred, 3 points apart.
        const QFont stateFont = TileText::font(10, QFont::Medium);
        const double symbolHeight = 20;
        const double textHeight = QFontMetricsF(stateFont).height();
        const double top = (height() - symbolHeight - 3 - textHeight) / 2;
        Symbols::paint(p, QRectF(0, top, width(), symbolHeight), sym("thermometer.medium"), t.accent.color(), 16);
        TileText::drawLine(p, QRectF(2, top + symbolHeight + 3, width() - 4, textHeight), stateText_, stateFont,
                           secondary, Qt::AlignCenter);
        return;
    }
    const QFont numberFont = TileText::font(wide() ? 17 : 15, QFont::Bold, Fonts::Design::rounded);
    const QFont unitFont = TileText::font(8, QFont::Medium);
    const double numberHeight = QFontMetricsF(numberFont).height();
    const double unitHeight = QFontMetricsF(unitFont).height();
    // The same top as in relayout(), so the unit painted here lands directly under the number_
    // child. Changing one font or offset alone would pull them apart.
    const double top = ringRect_.center().y() - (numberHeight - 1 + unitHeight) / 2;
    TileText::drawLine(p, QRectF(ringRect_.left(), top + numberHeight - 1, ringRect_.width(), unitHeight), face_.unit,
                       unitFont, secondary, Qt::AlignCenter);
    if (!wide())
        return;
    const QFont caption = TileText::font(10, QFont::DemiBold);
    const QFont label = TileText::font(10);
    const double captionHeight = QFontMetricsF(caption).height();
    const double labelHeight = QFontMetricsF(label).height();
    // Without a battery value the caption is centred alone. With heights of 13 and 13 the column
    // is 29, so a tile of height 60 starts it at 15.5.
    const double column = captionHeight + (face_.battery ? 3 + labelHeight : 0);
    double y = (height() - column) / 2;
    TileText::drawLine(p, QRectF(sideRect_.left(), y, sideRect_.width(), captionHeight), QStringLiteral("CPU"), caption,
                       secondary);
    if (face_.battery) {
        y += captionHeight + 3;
        Symbols::paint(p, QRectF(sideRect_.left(), y, 14, labelHeight), sym("battery.100"), secondary, 11);
        TileText::drawLine(p, QRectF(sideRect_.left() + 17, y, sideRect_.width() - 17, labelHeight), *face_.battery,
                           label, secondary);
    }
}
