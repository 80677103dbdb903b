#pragma once
// The camera mirror tile ("mirror"): the front camera's live picture, mirrored by default. The
// camera never starts by itself: a tap or the play button starts it, a tap or the stop button
// stops it, and it stops whenever the tile leaves the screen. Each tile owns its own camera
// manager, made when the tile is first shown; a gallery preview never makes one.
#include "Services/Media/CameraSessionManager.h"
#include "Widgets/Kit/TileClick.h"
#include "Widgets/Kit/TileView.h"
#include "Widgets/Grid/WidgetMetadata.h"

#include <QPointer>
#include <QRectF>
#include <memory>

class SpringAnimator;

struct CameraMirrorWidget {
    static WidgetMetadata metadata();
    static WidgetDefinition definition();
};

// Shows a preview layer's frames, filling its rectangle (cropped to its shape), mirrored when the
// layer says so, clipped to rounded corners. It enters and leaves by scaling and fading.
class CameraPreview : public QWidget {
    Q_OBJECT
public:
    CameraPreview(CameraPreviewLayer* layer, QWidget* parent = nullptr);

    CameraPreviewLayer* layer() const { return layer_; }
    void setCornerRadius(double radius);
    // A line drawn over the picture's edge: a colour, or a gradient from `outline` (top leading)
    // to `outlineEnd` (bottom trailing) when that is valid.
    void setOutline(double width, const QColor& outline, const QColor& outlineEnd = QColor());
    // 0: gone (scaled to `fromScale`, transparent), 1: fully shown.
    void setAppearance(double progress, double fromScale);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<CameraPreviewLayer> layer_;
    double radius_ = 8;
    double outlineWidth_ = 0;
    QColor outline_, outlineEnd_;
    double progress_ = 1;
    double fromScale_ = 0;
};

class MirrorView : public TileView {
    Q_OBJECT
public:
    MirrorView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
               QWidget* parent = nullptr);
    ~MirrorView() override;

    // The tile's camera, made when the tile is first shown (never for a gallery preview).
    CameraSessionManager* camera() const { return camera_.get(); }
    bool showPreview() const { return showPreview_; }
    // The camera runs and its preview layer exists.
    bool isLive() const;
    CameraPreview* preview() const { return preview_; }

    // Starts the camera when it is off, else stops it.
    void toggleCamera();

    // Tap targets after the last layout (empty where the layout has none).
    QRectF tapArea() const { return tapArea_; }          // small: the stack; large: the placeholder
    QRectF startButtonRect() const { return startButton_; }
    QRectF mirrorButtonRect() const { return mirrorButton_; }
    // The status line of the wide tile.
    QString statusText() const;
    // The symbols the two control buttons show now.
    QString startSymbol() const;
    QString mirrorSymbol() const;

protected:
    void appeared() override;
    void disappeared() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Target { none, tap, start, mirror };
    Target targetAt(QPointF point) const;
    void stopCamera();
    void cameraChanged();
    void relayout();
    void animatePreview(bool in);
    void paintSmall(QPainter& p);
    void paintWide(QPainter& p);
    void paintLarge(QPainter& p);
    void paintControls(QPainter& p, double iconSize);

    std::unique_ptr<CameraSessionManager> camera_;
    bool showPreview_ = false;
    CameraPreview* preview_ = nullptr;
    SpringAnimator* transition_ = nullptr;
    double appearance_ = 0; // 0 off … 1 live, the preview's entrance and exit
    SpringAnimator* activeSpring_ = nullptr;
    double activeness_ = 0; // 0 off … 1 on: the large tile's controls and dot follow it
    TileClick<Target> click_;
    QRectF previewRect_, tapArea_, startButton_, mirrorButton_;
};
