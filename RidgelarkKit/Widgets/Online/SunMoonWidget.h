#pragma once
// The sun and moon tile ("sunmoon"): today's sunrise and sunset at the weather place with a
// daylight bar that follows the shared clock and, on the larger sizes, the moon's phase, its lit
// part and the place's name.
#include "Services/Online/SunMoonStore.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

struct SunMoonWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

// A placed tile asks the store to refresh when it comes on screen and repaints on every tick; a
// gallery preview starts nothing.
class SunMoonView : public TileView {
    Q_OBJECT
public:
    SunMoonView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance, QWidget* parent = nullptr);

    // How far the day has come, 0…1: 0 without both times, with a sunset not after the sunrise or
    // before sunrise; 1 after sunset.
    static double daylightProgress(const SunMoonStore::Times& times, const QDateTime& now);
    // The sun's centre on a bar `width` wide: the filled end, kept 6 points inside both ends (the
    // trailing bound wins on a bar narrower than 12 points).
    static double sunX(double width, double progress);
    // The whole percentage of the lit fraction, rounded toward zero.
    static int litPercent(double fraction);
    // The moon row's second line, "<N>% lit · <place>".
    static QString moonDetail(double fraction, const QString& placeName);

protected:
    void appeared() override;
    void tick(const QDateTime& now) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QString timeText(const std::optional<QDateTime>& time) const;

    // The texts as last drawn, laid out again only when they change.
    TextLine sunrise_;
    TextLine sunset_;
    TextLine phaseName_;
    TextLine detail_;
};
