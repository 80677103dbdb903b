#pragma once
#include <array>
// The digital clock tile ("clock"): the time in large rolling digits, with seconds, the AM/PM
// marker and a date line on every size but small. Each placed clock keeps two options of its own
// in its instance's settings: "font" (rounded, monospaced, serif) and "style" (gradient, solid,
// monochrome), edited on the tile's settings side.
#include "Theme/Fonts.h"
#include "Widgets/Kit/TileSettingsView.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Kit/WidgetInstance.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>
#include <optional>

class QComboBox;
class RollingNumber;

// How the time digits are coloured.
enum class ClockColorStyle {
    gradient,   // textPrimary to accent, top-leading to bottom-trailing corner of the digits
    solid,      // accent
    monochrome, // textPrimary
};

// What a clock tile shows at one moment; the optional parts are absent when not built.
struct ClockFace {
    QString time;                   // hourMinute(): "21:05", or "9:05" with the 12-hour clock
    std::optional<QString> seconds; // not small, seconds on
    std::optional<QString> meridiem; // not small, 12-hour clock
    std::optional<QString> date;    // not small
    bool operator==(const ClockFace&) const = default;
};

class AppSettings;

struct ClockWidget {
    static constexpr const char* kFontKey = "font";
    static constexpr const char* kStyleKey = "style";

    static WidgetMetadata metadata();
    static WidgetDefinition definition();

    // The stored option, or its default ("rounded" for "font", "gradient" for "style") when there
    // is no instance, no settings map or no entry for the key. Any other key has no default.
    static QString option(const std::optional<WidgetInstance>& instance, const QString& key);
    // "monospaced" and "serif" name their designs; any other value is the rounded design.
    static Fonts::Design designFont(const std::optional<WidgetInstance>& instance);
    // "solid" and "monochrome" name their styles; any other value is the gradient.
    static ClockColorStyle colorStyle(const std::optional<WidgetInstance>& instance);
    // Pixel size of the time digits for a tile size.
    static double digitSize(WidgetSize size);
    // "EEEE, d MMM" ("Friday, 15 Mar") in the wall time of `zone` at the date's moment. The shared
    // formatter follows the default locale as it stood on first use.
    static QString dateLine(const QDateTime& date, const QTimeZone& zone);
    static QString dateLine(const QDateTime& date, const QTimeZone& zone, const QLocale& locale);
    // The parts a tile of `size` shows at `date` with the preferences of `settings` (the 24-hour
    // clock with seconds when there are none).
    static ClockFace face(const QDateTime& date, const QTimeZone& zone, WidgetSize size, const AppSettings* settings);
};

// The tile. It redraws on every tick of the shared clock and on changes of the theme and the
// clock preferences; it has no timer of its own. Without an instance (a gallery preview) it uses
// the option defaults.
class ClockWidgetView : public TileView {
    Q_OBJECT
public:
    ClockWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                    QWidget* parent = nullptr);

    WidgetSize size() const { return tileSize(); }
    // What the tile shows at this moment.
    const ClockFace& face() const { return face_; }
    // The texts the rolling digits hold.
    QString timeText() const;
    QString secondsText() const;
    QFont timeFont() const;

    // The placement of the parts within the view, for the last layout.
    QRectF timeRect() const { return timeRect_; }
    QRectF secondsRect() const { return secondsRect_; }
    QRectF meridiemRect() const { return meridiemRect_; }
    QRectF dateRect() const { return dateRect_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void tick(const QDateTime&) override { refresh(); }
    void themeChanged() override { refresh(); }
    void instanceChanged() override;

private:
    void refresh();
    void relayout();
    // Vertical measures of the four fonts, taken once per design.
    struct LineMetrics {
        double ascent = 0, descent = 0, height = 0, capHeight = 0;
    };
    struct Measures {
        Fonts::Design design;
        LineMetrics time, seconds, marker, date;
    };
    const Measures& measures();

    RollingNumber* time_ = nullptr;
    RollingNumber* seconds_ = nullptr;
    ClockFace face_;
    // The minute (and zone offset and settings) `face_`'s hours, minutes and date were made for.
    std::array<qint64, 4> faceMinute_{};
    bool faceValid_ = false;
    std::optional<Measures> measures_;
    // The texts measured (and cut) once per string.
    struct CellWidth {
        QString text; // with every digit as 0
        double width = 0;
        bool valid = false;
    };
    QFont timeFont_, secondsFont_;
    CellWidth timeCells_, secondsCells_;
    TextLine markerLine_, dateLine_;
    QRectF timeRect_, secondsRect_, meridiemRect_, dateRect_;
};

// The settings side: the title and the two pickers.
class ClockSettingsView : public TileSettingsView {
    Q_OBJECT
public:
    ClockSettingsView(const TileContext& env, WidgetInstance instance, WidgetDefinition::Commit commit,
                      QWidget* parent = nullptr);

    QComboBox* designPicker() const { return design_; }
    QComboBox* fontPicker() const { return font_; }

private:
    QComboBox* design_ = nullptr;
    QComboBox* font_ = nullptr;
};
