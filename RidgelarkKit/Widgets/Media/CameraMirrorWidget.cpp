/*
 * Draws the mirror tile in three layouts and runs its camera from clicks. A click is resolved by
 * targetAt and ends in toggleCamera or the manager's toggleMirror; the manager's isActiveChanged
 * signal comes back through cameraChanged, which makes the preview child, lays out again and sets
 * two springs going. relayout stores the rectangles that both painting and hit testing read, so it
 * has to run after a change of size, activity or activeness_. The picture is painted by the
 * CameraPreview child on top of the tile, while texts, placeholders and buttons are painted by
 * MirrorView itself.
 */
#include "Widgets/Media/CameraMirrorWidget.h"

#include "Theme/Spring.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Media/MediaContext.h"
#include "Widgets/Kit/TileText.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

namespace {

// The platform's standard colours.
const QColor kRed(255, 69, 58);
const QColor kGreen(50, 215, 75);

constexpr double kSmallRadius = 8;
constexpr double kWideRadius = 6;
constexpr double kLargeRadius = 8;
constexpr double kWideInset = 0; // the tile's own padding is the wide row's margin
constexpr double kWideSpacing = 8;
constexpr double kSlotWidth = 48;
constexpr double kSlotHeight = 36;
constexpr double kLargeInset = 2;
constexpr double kLargeSpacing = 6;
constexpr double kPreviewHeight = 72;
constexpr double kControlSpacing = 10;
constexpr double kDot = 6;

// Replaces the colour's own alpha instead of scaling it; the clamp keeps the result within the 0
// to 1 that QColor accepts.
QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

double lineHeight(const QFont& font)
{
    return QFontMetricsF(font).height();
}

double textWidth(const QFont& font, const QString& text)
{
    return QFontMetricsF(font).horizontalAdvance(text);
}

QFont titleFont(bool bold)
{
    return TileText::font(11, bold ? QFont::Bold : QFont::DemiBold, Fonts::Design::rounded);
}

QFont captionFont(double size)
{
    return TileText::font(size, QFont::Medium);
}

// fillPath ignores the painter's pen and brush and leaves them as they were, so callers need not
// set or restore either one.
void fillRounded(QPainter& p, const QRectF& rect, double radius, const QColor& color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    p.fillPath(path, color);
}

} // namespace

WidgetMetadata CameraMirrorWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("mirror");
    m.displayName = QStringLiteral("Quick Mirror");
    m.symbol = sym("camera.fill");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::large;
    // Camera signals, springs and clicks bring about the redraws, so the tile needs no periodic
    // refresh.
    m.refresh = RefreshCadence::never();
    return m;
}

WidgetDefinition CameraMirrorWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<MirrorView>();
    return d;
}

// ---------------------------------------------------------------------------------------------
// CameraPreview

CameraPreview::CameraPreview(CameraPreviewLayer* layer, QWidget* parent) : QWidget(parent), layer_(layer)
{
    // The picture can cover the whole tile, and clicks on it belong to MirrorView underneath,
    // which holds the tap areas.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The signal only schedules a repaint, and paintEvent fetches the frame when it runs, so
    // several changes before one repaint cost a single drawing.
    if (layer)
        connect(layer, &CameraPreviewLayer::changed, this, qOverload<>(&QWidget::update));
}

void CameraPreview::setCornerRadius(double radius)
{
    radius_ = radius;
    update();
}

void CameraPreview::setOutline(double width, const QColor& outline, const QColor& outlineEnd)
{
    outlineWidth_ = width;
    outline_ = outline;
    outlineEnd_ = outlineEnd;
    update();
}

void CameraPreview::setAppearance(double progress, double fromScale)
{
    progress_ = progress;
    fromScale_ = fromScale;
    update();
}

void CameraPreview::paintEvent(QPaintEvent*)
{
    // Besides saving work, this keeps a scale of 0 out of the painter when fromScale_ is 0.
    if (progress_ <= 0)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    // Runs in a straight line from fromScale_ to 1: with 0.8 and a progress of 0.5 the scale is
    // 0.9. It is not clamped, so a progress above 1 enlarges the picture a little, while the
    // opacity below stops at 1.
    const double scale = fromScale_ + (1 - fromScale_) * progress_;
    p.setOpacity(std::clamp(progress_, 0.0, 1.0));
    // Moving the origin to the centre and back makes the picture grow from its middle instead of
    // from its top left corner.
    p.translate(box.center());
    p.scale(scale, scale);
    p.translate(-box.center());

    QPainterPath shape;
    shape.addRoundedRect(box, radius_, radius_);
    p.fillPath(shape, Qt::black); // a capture that delivers no picture shows black
    // layer_ is a QPointer and turns null when the layer is destroyed; the widget then shows the
    // black shape alone.
    const QImage frame = layer_ ? layer_->frame() : QImage();
    if (!frame.isNull() && box.width() > 0 && box.height() > 0) {
        // Fill the rectangle, cropping the frame to its shape.
        const double fill = std::max(box.width() / frame.width(), box.height() / frame.height());
        // The larger of the two ratios is used so that the source never exceeds the frame. A
        // 640x480 frame in a 200x72 box gives ratios of 0.3125 and 0.15; with 0.3125 the source is
        // 640x230.4, taken 124.8 below the frame's top, which crops equal strips above and below.
        const QSizeF source(box.width() / fill, box.height() / fill);
        const QRectF sourceRect(QPointF((frame.width() - source.width()) / 2, (frame.height() - source.height()) / 2),
                                source);
        p.save();
        p.setClipPath(shape);
        // Flips x around the box's centre line, so the picture stays in place. The restore after
        // the drawing ends both flip and clip; the outline's gradient would otherwise run from the
        // wrong side.
        if (layer_->showsMirrored()) {
            p.translate(box.center().x(), 0);
            p.scale(-1, 1);
            p.translate(-box.center().x(), 0);
        }
        p.drawImage(box, frame, sourceRect);
        p.restore();
    }
    if (outlineWidth_ > 0) {
        QPen pen;
        pen.setWidthF(outlineWidth_);
        // An invalid end colour, the default in setOutline, selects the plain line.
        if (outlineEnd_.isValid()) {
            QLinearGradient gradient(box.topLeft(), box.bottomRight());
            gradient.setColorAt(0, outline_);
            gradient.setColorAt(1, outlineEnd_);
            pen.setBrush(gradient);
        } else {
            pen.setColor(outline_);
        }
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen is centred on its path, so half the width would fall outside the widget and be cut
        // off. A 1.5 wide line is therefore moved in by 0.75.
        const double half = outlineWidth_ / 2;
        p.drawRoundedRect(box.adjusted(half, half, -half, -half), radius_, radius_);
    }
}

// ---------------------------------------------------------------------------------------------
// MirrorView

MirrorView::MirrorView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                       QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    // Both springs must exist before the camera can signal, because cameraChanged uses them
    // unchecked. They are children of the view and are deleted with it.
    transition_ = new SpringAnimator(env.appearance, this);
    activeSpring_ = new SpringAnimator(env.appearance, this);
    relayout();
}

MirrorView::~MirrorView()
{
    // The tile is going: stop the capture without redrawing or animating for it.
    if (camera_)
        camera_->disconnect(this);
    // The signals to this view were cut first because cameraChanged would start springs and lay
    // out a view that is being destroyed.
    stopCamera();
    delete preview_; // before the layer it shows goes with the camera
    preview_ = nullptr;
}

// The manager outlives a disappearance, so showing the tile again neither makes a second one nor
// connects the signals twice. Nothing is started here: after coming back, the tile waits for a
// click.
void MirrorView::appeared()
{
    if (!camera_) {
        camera_ = std::make_unique<CameraSessionManager>(mediaOf(env()).cameras);
        connect(camera_.get(), &CameraSessionManager::isActiveChanged, this, &MirrorView::cameraChanged);
        // The repaint is for the glyph of the mirror button; the flip of the picture is read from
        // the layer in CameraPreview.
        connect(camera_.get(), &CameraSessionManager::isMirroredChanged, this, qOverload<>(&QWidget::update));
    }
}

void MirrorView::disappeared()
{
    stopCamera();
}

void MirrorView::stopCamera()
{
    if (camera_)
        camera_->stop();
}

// Stricter than being active. A running camera without a preview layer already gets the stop and
// mirror buttons of the wide and large tiles, but the placeholder stays where the picture would
// be.
bool MirrorView::isLive() const
{
    return camera_ && camera_->isActive() && camera_->previewLayer();
}

void MirrorView::toggleCamera()
{
    if (!camera_)
        return; // a gallery preview, or not shown yet: nothing starts
    if (!camera_->isActive()) {
        camera_->start();
        showPreview_ = true; // also after a failed start; only the live dot reads it
    } else {
        showPreview_ = false;
        camera_->stop();
    }
    update();
}

// Brings the view in line with the camera after its activity changed. The preview widget is made
// the first time the camera is live, then hidden and shown again for later runs.
void MirrorView::cameraChanged()
{
    if (isLive() && !preview_) {
        preview_ = new CameraPreview(camera_->previewLayer(), this);
        preview_->hide();
    }
    // The target follows isActive and not isLive, so the controls move even when there is no
    // picture.
    const double target = camera_ && camera_->isActive() ? 1.0 : 0.0;
    // Each step lays out again because the width of the large tile's button row depends on
    // activeness_.
    activeSpring_->animate(activeness_, target, 0.4, 0.8, [this](double v) {
        activeness_ = v;
        relayout();
        update();
    });
    // Needed in addition to the spring's own calls: a preview made just above has no geometry or
    // outline yet, and animatePreview is about to show it.
    relayout();
    animatePreview(isLive());
    update();
}

void MirrorView::animatePreview(bool in)
{
    if (!preview_)
        return;
    // Sizes other than small and wide count as large, as in the default branches of relayout and
    // paintEvent.
    const bool large = tileSize() != WidgetSize::small && tileSize() != WidgetSize::wide;
    // The large tile's picture grows from 80 percent of its size, the others from a point.
    const double fromScale = large ? 0.8 : 0.0;
    if (in) {
        // Shown before the entrance starts, whereas the exit hides the widget only at its end, so
        // both movements can be seen.
        preview_->show();
        preview_->raise();
    }
    // The current appearance_ is passed as the start, so a stop in the middle of the entrance
    // turns back from the size reached.
    transition_->animate(appearance_, in ? 1.0 : 0.0, in ? 0.4 : 0.3, in ? 0.7 : 0.825, [this, in, fromScale](double v) {
        appearance_ = v;
        if (!preview_)
            return;
        preview_->setAppearance(v, fromScale);
        // The small tolerance avoids waiting for an exact 0. Testing `in` matters as well: an
        // entrance also begins near 0 and would hide the preview that was just shown.
        if (!in && v <= 0.001)
            preview_->hide();
    });
}

// Works out the picture's place and the click targets for the current size and camera state, then
// passes the geometry on to the preview.
void MirrorView::relayout()
{
    const QRectF area(rect());
    const bool live = isLive();
    const bool active = camera_ && camera_->isActive();
    // Cleared first, so a target the chosen layout lacks stays empty. An empty rectangle contains
    // no point in targetAt, and paintControls takes an empty mirror button as absent.
    tapArea_ = startButton_ = mirrorButton_ = QRectF();
    double radius = kLargeRadius;
    switch (tileSize()) {
    case WidgetSize::small: {
        radius = kSmallRadius;
        previewRect_ = area;
        // While live, a click anywhere on the tile stops the camera; otherwise only the icon and
        // its caption react.
        if (live) {
            tapArea_ = area;
        } else {
            const QFont caption = captionFont(8);
            // 16 for the icon, 4 for the gap, then the caption. paintSmall splits tapArea_ at the
            // same offsets, so these numbers and its 16 and 20 must change together.
            const double h = 16 + 4 + lineHeight(caption);
            const double w = std::max(16.0, textWidth(caption, QStringLiteral("Mirror")));
            tapArea_ = QRectF(area.center().x() - w / 2, area.center().y() - h / 2, w, h);
        }
        break;
    }
    case WidgetSize::wide: {
        radius = kWideRadius;
        previewRect_ = QRectF(area.left() + kWideInset, area.center().y() - kSlotHeight / 2, kSlotWidth, kSlotHeight);
        const double button = 20;
        const double right = area.right() - kWideInset;
        const double top = area.center().y() - button / 2;
        if (active) {
            // Two buttons stand one above the other, so the texts keep their width.
            const double gap = 4;
            // With the centre at 30, the start button spans 8 to 28 and the mirror button 32 to
            // 52.
            startButton_ = QRectF(right - button, area.center().y() - button - gap / 2, button, button);
            mirrorButton_ = QRectF(right - button, area.center().y() + gap / 2, button, button);
        } else {
            startButton_ = QRectF(right - button, top, button, button);
        }
        break;
    }
    default: {
        const double header = std::max(lineHeight(titleFont(true)), 10.0);
        const double button = 24;
        // The whole block is centred. With a header of 14 the total is 122, so around a centre of
        // 70 the header starts at 9 and the picture at 29. paintLarge goes back from previewRect_
        // to find the header, so both places must use the same title font, minimum of 10 and
        // spacing.
        const double total = header + kLargeSpacing + kPreviewHeight + kLargeSpacing + button;
        const QRectF inner = area.adjusted(0, kLargeInset, 0, -kLargeInset);
        double y = inner.center().y() - total / 2 + header + kLargeSpacing;
        previewRect_ = QRectF(inner.left(), y, inner.width(), kPreviewHeight);
        // Once the picture is live, only the stop button ends it on this size.
        if (!live)
            tapArea_ = previewRect_;
        y += kPreviewHeight + kLargeSpacing;
        // The row of one or two buttons stays centred; the start button glides aside as the
        // mirror button comes in.
        const double shown = std::clamp(activeness_, 0.0, 1.2);
        // The row is 24 wide when off and 24 + 34 = 58 when on, so the start button's left edge
        // moves from 12 to 29 left of the centre. The limit of 1.2 leaves room for a slight
        // overshoot.
        const double row = button + shown * (button + kControlSpacing);
        startButton_ = QRectF(inner.center().x() - row / 2, y, button, button);
        // Follows the camera and not the spring: on a stop the mirror button goes at once, while
        // the start button glides back.
        if (active)
            mirrorButton_ = QRectF(startButton_.right() + kControlSpacing, y, button, button);
        break;
    }
    }
    if (preview_) {
        // Widget geometry is in whole pixels; toAlignedRect rounds outwards, so the preview covers
        // its slot completely.
        preview_->setGeometry(previewRect_.toAlignedRect());
        preview_->setCornerRadius(radius);
        const Theme& t = theme();
        if (tileSize() == WidgetSize::wide)
            preview_->setOutline(1, t.accent.color(0.3));
        else if (tileSize() != WidgetSize::small)
            preview_->setOutline(1.5, t.accent.color(0.4), t.accent.color(0.1));
        else
            preview_->setOutline(0, QColor());
    }
}

void MirrorView::resizeEvent(QResizeEvent* event)
{
    TileView::resizeEvent(event);
    relayout();
}

QString MirrorView::statusText() const
{
    return camera_ && camera_->isActive() ? QStringLiteral("Camera active") : QStringLiteral("Tap to preview");
}

QString MirrorView::startSymbol() const
{
    return camera_ && camera_->isActive() ? sym("stop.fill") : sym("play.fill");
}

QString MirrorView::mirrorSymbol() const
{
    return !camera_ || camera_->isMirrored() ? sym("arrow.left.and.right.righttriangle.left.righttriangle.right.fill")
                                             : sym("arrow.left.and.right.righttriangle.left.righttriangle.right");
}

void MirrorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    switch (tileSize()) {
    case WidgetSize::small: paintSmall(p); break;
    case WidgetSize::wide: paintWide(p); break;
    default: paintLarge(p); break;
    }
}

void MirrorView::paintSmall(QPainter& p)
{
    if (isLive())
        return; // the preview fills the tile
    const Theme& t = theme();
    const QRectF stack = tapArea_;
    Symbols::paint(p, QRectF(stack.left(), stack.top(), stack.width(), 16), sym("camera.fill"), t.accent.color(), 16);
    TileText::drawLine(p, QRectF(stack.left(), stack.top() + 20, stack.width(), stack.height() - 20),
                       QStringLiteral("Mirror"), captionFont(8), t.textSecondary.color(), Qt::AlignCenter);
}

void MirrorView::paintControls(QPainter& p, double iconSize)
{
    const Theme& t = theme();
    const bool active = camera_ && camera_->isActive();
    p.setPen(Qt::NoPen);
    p.setBrush(active ? withAlpha(kRed, 0.8) : t.accent.color());
    p.drawEllipse(startButton_);
    // The bold weight of the play and stop glyphs is the icon font's own.
    Symbols::paint(p, startButton_, startSymbol(), Qt::white, iconSize);
    if (!mirrorButton_.isEmpty()) {
        p.save();
        // Only the large layout fades this button in along with the gliding row; in the wide one
        // it appears at full strength. The save and restore keep the opacity from later drawing.
        if (tileSize() != WidgetSize::small && tileSize() != WidgetSize::wide)
            p.setOpacity(std::clamp(activeness_, 0.0, 1.0));
        p.setPen(Qt::NoPen);
        p.setBrush(withAlpha(Qt::white, 0.08));
        p.drawEllipse(mirrorButton_);
        Symbols::paint(p, mirrorButton_, mirrorSymbol(), t.textSecondary.color(), iconSize);
        p.restore();
    }
}

void MirrorView::paintWide(QPainter& p)
{
    const Theme& t = theme();
    if (!isLive()) {
        fillRounded(p, previewRect_, kWideRadius, withAlpha(Qt::white, 0.06));
        Symbols::paint(p, previewRect_, sym("camera.fill"), t.textSecondary.color(), 14);
    }
    // The column between the slot and the buttons is narrow: the title and the status break
    // onto a second line where the row has the height for it, the status first giving it up.
    const double left = previewRect_.right() + kWideSpacing;
    // Both buttons share one left edge, so the start button bounds the column in either state. On
    // a tile 150 wide the column runs from 56 to 122, which is 66; a tile too narrow for it gives
    // 0 instead of a negative width.
    const double width = std::max(0.0, startButton_.left() - kWideSpacing - left);
    const TileText::Wrapped title = TileText::wrap(QStringLiteral("Quick Mirror"), titleFont(false), width, 2, 0.85);
    TileText::Wrapped caption = TileText::wrap(statusText(), captionFont(9), width, 2, 0.85);
    if (title.height() + 2 + caption.height() > height())
        caption = TileText::wrap(statusText(), captionFont(9), width, 1, 0.85);
    const double h = title.height() + 2 + caption.height();
    const double top = rect().center().y() - h / 2;
    TileText::drawWrapped(p, QRectF(left, top, width, title.height()), title, t.textPrimary.color());
    TileText::drawWrapped(p, QRectF(left, top + title.height() + 2, width, caption.height()), caption,
                          t.textSecondary.color());
    paintControls(p, 9);
}

void MirrorView::paintLarge(QPainter& p)
{
    const Theme& t = theme();
    const bool active = camera_ && camera_->isActive();
    // Header: symbol, title, and the live dot at the trailing end.
    const QFont title = titleFont(true);
    const double headerH = std::max(lineHeight(title), 10.0);
    const QRectF header(previewRect_.left(), previewRect_.top() - kLargeSpacing - headerH, previewRect_.width(), headerH);
    Symbols::paint(p, QRectF(header.left(), header.top(), 12, headerH), sym("camera.fill"), t.accent.color(), 10);
    TileText::drawLine(p, QRectF(header.left() + 12 + 8, header.top(), header.width() - 40, headerH),
                       QStringLiteral("Quick Mirror"), title, t.textPrimary.color());
    if (active) {
        p.setPen(Qt::NoPen);
        // The dot fades in with the spring: at an activeness_ of 0.5 its alpha is 0.5 with
        // showPreview_ set and 0.15 without.
        p.setBrush(withAlpha(kGreen, (showPreview_ ? 1.0 : 0.3) * std::clamp(activeness_, 0.0, 1.0)));
        p.drawEllipse(QRectF(header.right() - kDot, header.center().y() - kDot / 2, kDot, kDot));
    }
    if (isLive()) {
        // A soft accent shadow around the preview.
        for (int ring = 6; ring >= 1; --ring) {
            const double grow = ring;
            // Rings are painted from the widest inwards and overlap, so the colour builds up
            // towards the picture. Their weights run from 1/21 to 6/21 and add up to 1, which
            // brings the edge to just under 0.15 at full appearance. The preview child covers the
            // middle.
            fillRounded(p, previewRect_.adjusted(-grow, -grow, grow, grow), kLargeRadius + grow,
                        t.accent.color(0.15 * appearance_ * (7 - ring) / 21.0));
        }
    } else {
        fillRounded(p, previewRect_, kLargeRadius, withAlpha(Qt::white, 0.04));
        const QFont caption = captionFont(9);
        const double stackH = 20 + 6 + lineHeight(caption);
        const double top = previewRect_.center().y() - stackH / 2;
        const QColor ink = t.textSecondary.color(0.5);
        Symbols::paint(p, QRectF(previewRect_.left(), top, previewRect_.width(), 20), sym("camera.fill"), ink, 20);
        TileText::drawLine(p, QRectF(previewRect_.left(), top + 26, previewRect_.width(), lineHeight(caption)),
                           QStringLiteral("Tap to start"), caption, ink, Qt::AlignCenter);
    }
    paintControls(p, 10);
}

// Uses the rectangles of the last relayout; where two overlapped, a button would win over the tap
// area.
MirrorView::Target MirrorView::targetAt(QPointF point) const
{
    if (startButton_.contains(point))
        return Target::start;
    if (mirrorButton_.contains(point))
        return Target::mirror;
    if (tapArea_.contains(point))
        return Target::tap;
    return Target::none;
}

void MirrorView::mousePressEvent(QMouseEvent* event)
{
    if (!click_.press(event, targetAt(event->position())))
        TileView::mousePressEvent(event);
}

void MirrorView::mouseReleaseEvent(QMouseEvent* event)
{
    // The target is looked up again at the release point, since a button may have moved after the
    // press, as the start button does during its glide.
    const std::optional<Target> target = click_.release(event, targetAt(event->position()));
    if (!target) {
        TileView::mouseReleaseEvent(event);
        return;
    }
    switch (*target) {
    case Target::tap:
    case Target::start: toggleCamera(); break;
    case Target::mirror:
        if (camera_)
            camera_->toggleMirror();
        break;
    case Target::none: break;
    }
}
