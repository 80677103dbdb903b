#pragma once
// The weather tile ("weather"): the current conditions at the chosen place, with a breathing
// weather symbol, a loading spinner and a warning mark after a failed load; it opens the city
// search in a popover below the tile.
#include "Services/Online/WeatherStore.h"
#include "Widgets/Kit/ArrowPopover.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

struct Theme;
class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

struct WeatherWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

// The tint of the glow and the condition pill: by code group, the theme's accent without
// conditions or for codes outside the groups.
QColor weatherIconTint(const std::optional<WeatherStore::Conditions>& conditions, const Theme& theme);
// "13 km/h": the speed rounded half away from zero.
QString weatherWindText(double speed);

// The content of the city search popover: a field, the hits of the last search as buttons and
// a line saying what is going on.
class WeatherSearchView : public QWidget {
    Q_OBJECT
public:
    WeatherSearchView(const TileContext& env, QWidget* parent = nullptr);

    QLineEdit* field() const { return field_; }
    // "Type a city", "Searching…" or "No places found", or empty while hits are listed.
    QString statusText() const;
    QList<QWidget*> hitButtons() const;

signals:
    void chosen();

private:
    void rebuild();

    TileContext env_;
    QLineEdit* field_ = nullptr;
    QLabel* status_ = nullptr;
    QVBoxLayout* hits_ = nullptr;
};

// The popover: the search below its tile, with its arrow on the tile's bottom edge. It takes the
// keyboard while it is open and closes on a press elsewhere, on Escape and when a place is chosen.
// It is made each time it opens and deleted once it has closed; it closes with its tile.
class WeatherSearchPopover : public ArrowPopover {
    Q_OBJECT
public:
    explicit WeatherSearchPopover(const TileContext& env, QWidget* parent = nullptr);
    WeatherSearchView* content() const { return view_; }

protected:
    void focusFirstField() override;

private:
    WeatherSearchView* view_ = nullptr;
};

// A placed tile refreshes the store when it comes on screen and breathes while it is shown; a
// gallery preview starts nothing.
class WeatherWidgetView : public TileView {
    Q_OBJECT
public:
    WeatherWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                      QWidget* parent = nullptr);
    ~WeatherWidgetView() override;

    WeatherSearchPopover* searchPopover() const { return popover_; }
    bool isSearchShown() const;
    // Opens the search; one already open comes to the front and takes the keyboard again.
    void showSearch();
    // The rectangle of the large layouts' location button.
    QRectF locationButtonRect() const;

protected:
    void appeared() override;
    void disappeared() override;
    void tick(const QDateTime& now) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // One frame of the breathing symbol: the glow disc (when there are conditions) and the symbol's size.
    struct IconFrame {
        bool glow = false;
        double glowOuter = 0;
        double glowSolid = 0;
        QColor glowColor;
        QString glyph;
        double symbolSize = 0;
    };
    void updateAnimation();
    void advanceAnimation();
    IconFrame iconFrame(const Theme& theme, double phase) const;
    qint64 frameKey(double phase) const;
    void paintIcon(QPainter& p, const Theme& theme);
    // Everything but the symbol and the status mark; kept in `layer_` until what it shows changes.
    void paintContent(QPainter& p, const Theme& theme);
    QString layerKey(const Theme& theme, double ratio) const;
    void paintStatus(QPainter& p, const Theme& theme);
    QRectF warningRect() const;
    QRect iconBounds() const;
    QPointF spinnerCentre() const;
    int spinnerLead(double phase) const;

    QPointer<WeatherSearchPopover> popover_;
    QTimer* animation_ = nullptr;
    double phase_ = 0; // 0…1 of the breathing swell, also the spinner's turn
    double startedSeconds_ = 0; // steady-clock seconds when the breathing started
    bool breathing_ = false;
    // The texts and marks as last painted, the symbol's place in them, and what the last frame of
    // the swell and the spinner showed: a frame that would look the same is not painted again.
    QPixmap layer_;
    QString layerKey_;
    QPointF iconCentre_;
    double iconSize_ = 0;
    qint64 frameKey_ = -1;
    int spinnerLead_ = -1;
    // The layer's texts, laid out again only when they (or the tile's size) change.
    TextLine temp_;
    TextLine place_;       // the place at its full size
    TextLine placeFitted_; // the wide layouts' place at the size it is drawn, shrunk where it is long
    TextLine condition_;
    TextLine pill_;
    TextLine high_;
    TextLine low_;
    TextLine wind_;
};
