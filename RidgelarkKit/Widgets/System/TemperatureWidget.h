#pragma once
// The temperature tile ("temperature"): the CPU temperature as a number inside a ring that fills
// from 30 to 100 °C and turns orange at 55 and red at 75 °C; the wide tile adds a "CPU" caption
// and the battery temperature. Without a CPU value it shows the machine's thermal state. Each tick
// of the shared clock refreshes the temperature service while the tile is shown.
#include "Platform/System/ThermalState.h"
#include "Services/System/TemperatureReading.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QColor>
#include <optional>

class RingGauge;
class RollingNumber;

struct TemperatureWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    enum class Tint { accent, orange, red };
    // What the tile shows for one reading.
    struct Face {
        bool hasCPU = false;        // false: the thermometer and the thermal state
        QString number;             // the CPU value in the chosen unit, a whole number
        QString unit;               // "°C" or "°F"
        double ring = 0;            // (cpu − 30) / 70 within 0…1
        Tint tint = Tint::accent;   // from the Celsius value: ≥ 75 red, ≥ 55 orange
        std::optional<QString> battery; // wide tile: the battery value followed by "°"
        bool operator==(const Face&) const = default;
    };
    // A Celsius value in the unit shown, rounded to the nearest whole number, halves away from zero.
    static qint64 display(double celsius, bool inCelsius);
    static Face face(const std::optional<TemperatureReading>& reading, bool inCelsius);
    // "Nominal", "Fair", "Serious", "Critical", or "—" for any other state.
    static QString thermalStateText(ThermalState state);
    static QColor tintColor(Tint tint, const QColor& accent);
};

class TemperatureWidgetView : public TileView {
    Q_OBJECT
public:
    TemperatureWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                          QWidget* parent = nullptr);

    const TemperatureWidget::Face& currentFace() const { return face_; }
    const QString& stateText() const { return stateText_; }

protected:
    void tick(const QDateTime& now) override;
    void themeChanged() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void takeReading();
    void relayout();
    bool wide() const;
    double dim() const;

    TemperatureWidget::Face face_;
    QString stateText_;
    bool tookReading_ = false; // a reading came in since the tick asked for one
    RingGauge* ring_ = nullptr;
    RollingNumber* number_ = nullptr;
    QRectF ringRect_;
    QRectF sideRect_;
};
