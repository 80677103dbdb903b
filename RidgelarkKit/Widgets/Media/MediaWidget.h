#pragma once
// The now-playing tile ("media"): the cover, title and artist of the track the MediaController
// chose, a progress bar and the previous / play-pause / next buttons. While it is shown it asks
// the controller to refresh on every tick of the shared clock.
#include "Widgets/Kit/TileTaps.h"
#include "Widgets/Kit/TileText.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QImage>

class MediaController;

struct MediaWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
    // "%d:%02d" of whole minutes and seconds; "--:--" for a negative, non-finite or too large value.
    static QString timeText(double seconds);
    // The artist and the source's name, joined with " · " when both are there.
    static QString subtitle(const QString& artist, const QString& sourceName);
};

class MediaWidgetView : public TileView {
    Q_OBJECT
public:
    MediaWidgetView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                    QWidget* parent = nullptr);

    const TileTaps& taps() const { return taps_; }
    // The texts as drawn now (for tests).
    QString titleText() const { return title_.text(); }
    QString subtitleText() const { return subtitle_.text(); }
    QString playSymbol() const;
    bool showsCover() const { return !cover_.isNull(); }
    bool showsProgress() const;

protected:
    void tick(const QDateTime& now) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void updateTexts();
    void updateCover();

    MediaController* media_ = nullptr;
    TextLine title_;
    TextLine subtitle_;
    QImage cover_;
    TileTaps taps_;
};
