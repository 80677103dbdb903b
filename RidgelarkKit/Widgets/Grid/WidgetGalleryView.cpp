/*
 * Shows the panel for adding widgets: a header with title and close button above a scrolling grid
 * of cards, one per widget definition. The view only reports wishes: a card click emits
 * addRequested with the kind, and the close button or Escape emits closeRequested. Previews are
 * built late: showing, resizing, scrolling or a new layout queues one check, which builds those of
 * the cards now in view. In a card, springs drive the hover and press progress; faceTransform
 * turns both into one transform, which paintEvent uses for the face and placeChildren for the
 * preview and badge lying on it.
 */
#include "Widgets/Grid/WidgetGalleryView.h"

#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Theme/Colors.h"
#include "Widgets/Grid/GridMetrics.h"

#include "Theme/AppearanceSettings.h"
#include "Theme/Glass.h"
#include "Theme/Theme.h"
#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"
#include "Theme/Spring.h"
#include "Theme/Symbols.h"
#include "Widgets/Grid/WidgetRegistry.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kCardRadius = 16;
constexpr double kCardPadding = 7;
constexpr double kCardSpacing = 7;
constexpr double kPreviewRadius = 14;
// Room around each card for its hover growth (scale 1.025 and a 1-point lift).
constexpr int kCardInset = 4;

QPainterPath rounded(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

using Colors::black;
using Colors::white;
using Interpolation::lerp;

} // namespace

// ---------------------------------------------------------------------------------------------

// The live preview of one kind: the kind's real view at its tile size inside a scene, scaled to
// fit. It takes no pointer, wheel or keyboard input, so every click reaches the card.
class GalleryPreview : public QGraphicsView {
public:
    GalleryPreview(QWidget* view, const QSizeF& tile, QWidget* parent) : QGraphicsView(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        setInteractive(false);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setAlignment(Qt::AlignCenter);
        setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
        setBackgroundBrush(Qt::NoBrush);
        setStyleSheet(QStringLiteral("background: transparent"));
        viewport()->setAutoFillBackground(false);
        setScene(&scene_);
        // A first value only; centreOn replaces it when the card places its children.
        scene_.setSceneRect(QRectF(QPointF(0, 0), tile));
        // A kind without a view leaves the scene empty, and the other methods work the same on an
        // empty scene.
        if (view) {
            // The view's own background stays clear so that the glass the card paints underneath
            // shows through.
            view->setAttribute(Qt::WA_TranslucentBackground);
            view->setAutoFillBackground(false);
            view->setFocusPolicy(Qt::NoFocus);
            view->resize(tile.toSize());
            // The proxy takes ownership of the view, which must come without a parent widget.
            // Deleting the scene therefore deletes the view too.
            proxy_ = scene_.addWidget(view);
        }
    }

    void setScale(double scale)
    {
        // scale_ starts at −1, which is no real scale, so the first call sets the transform.
        if (scale == scale_)
            return;
        scale_ = scale;
        setTransform(QTransform::fromScale(scale, scale));
    }

    // Puts the tile's centre at `centre` of an area of `area` points where the tile is shown at
    // `tileScale` (all before the card's hover scale): the scene is the view's own size, placed
    // so that the view's centring lands the tile there.
    void centreOn(const QPointF& centre, const QSizeF& area, const QSizeF& tile, double tileScale)
    {
        // previewScale can return 0 for an area without room, and the lines below divide by this.
        const double s = tileScale > 0 ? tileScale : 1;
        // The scene point that must sit in the view's middle. With a 160-wide tile at scale 0.5,
        // wanted at 60 of a 100-wide area, it is 80 − (60 − 50) / 0.5 = 60; the tile's centre at
        // 80 then shows 20 × 0.5 = 10 right of the middle, at 60.
        const QPointF middle = QRectF(QPointF(0, 0), tile).center() - (centre - QRectF(QPointF(0, 0), area).center()) / s;
        // A hair smaller than the view, so that rounding never makes it scroll.
        const QSizeF shown((area.width() - 1) / s, (area.height() - 1) / s);
        scene_.setSceneRect(QRectF(middle.x() - shown.width() / 2, middle.y() - shown.height() / 2, shown.width(),
                                   shown.height()));
    }

    // Clips the preview to its rounded area.
    void clipTo(double radius)
    {
        const QPainterPath path = rounded(QRectF(rect()), radius);
        // The mask is cut from the current rect(), so the geometry must be set before this is
        // called.
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }

    QWidget* view() const { return proxy_ ? proxy_->widget() : nullptr; }

private:
    QGraphicsScene scene_;
    QGraphicsProxyWidget* proxy_ = nullptr;
    double scale_ = -1;
};

// The badge with the size a kind is added in, over the preview's top-trailing corner.
class GallerySizeBadge : public QWidget {
public:
    GallerySizeBadge(QString label, QWidget* parent) : QWidget(parent), label_(std::move(label))
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    static QFont font() { return Fonts::rounded(7, QFont::Bold); }
    // The size before the card's hover scale: the text with 5 points on each side and 2 above and
    // below.
    QSizeF naturalSize() const
    {
        const QFontMetricsF fm(font());
        return QSizeF(std::ceil(fm.horizontalAdvance(label_)) + 10, std::ceil(fm.height()) + 4);
    }
    void setLook(double scale, const QColor& text)
    {
        scale_ = scale;
        text_ = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // All drawing below is in natural size; the scale has to match the one placeChildren used
        // for the geometry, or the badge is cut off or leaves a margin.
        p.scale(scale_, scale_);
        const QRectF r(QPointF(0, 0), naturalSize());
        p.setPen(Qt::NoPen);
        p.setBrush(black(0.28));
        // A corner radius of half the height makes the ends half circles.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        p.setFont(font());
        p.setPen(text_);
        p.drawText(r, Qt::AlignCenter, label_);
    }

private:
    QString label_;
    double scale_ = 1;
    QColor text_ = Qt::white;
};

// One card of the gallery: a button whose face shows the preview, the badge, the kind's symbol
// and name and its allowed sizes. The widget is a little larger than the face so the face can
// grow on hover without being cut off.
class GalleryWidgetCard : public QAbstractButton {
public:
    GalleryWidgetCard(WidgetGalleryView* gallery, WidgetDefinition def, QWidget* parent)
        : QAbstractButton(parent), gallery_(gallery), def_(std::move(def)),
          hoverSpring_(gallery->environment().appearance, this), pressSpring_(gallery->environment().appearance, this)
    {
        setAttribute(Qt::WA_Hover);
        setMouseTracking(true);
        // Cards take no focus, so key presses stay with the gallery, where Escape is handled.
        setFocusPolicy(Qt::NoFocus);
        setAccessibleName(def_.metadata.displayName);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(10 + 2 * kCardInset);
        // The height depends only on fonts and constants, not on the definition, so the cards come
        // out equally high.
        setFixedHeight(static_cast<int>(std::ceil(faceHeight())) + 2 * kCardInset);
        // placeChildren uses the badge without a null check, unlike the preview, which is made
        // later.
        badge_ = new GallerySizeBadge(WidgetGalleryView::sizeLabel(def_.metadata.defaultSize), this);
        connect(this, &QAbstractButton::pressed, this, [this] { animatePress(true); });
        // Qt also emits released when the pointer leaves the hit area with the button held, so the
        // card springs back then as well.
        connect(this, &QAbstractButton::released, this, [this] { animatePress(false); });
    }

    const WidgetDefinition& definition() const { return def_; }
    // Draws again with the gallery's current theme.
    void refreshLook()
    {
        // Needed for a theme change too, because the badge gets its text colour there.
        placeChildren();
        update();
    }
    bool hasPreview() const { return previewBuilt_; }

    // Builds the live preview once; the view is made without a placed instance.
    void ensurePreview()
    {
        if (previewBuilt_)
            return;
        // Set even when the kind has no view to make, so that hasPreview turns true and the
        // gallery does not ask again.
        previewBuilt_ = true;
        const WidgetSize size = WidgetGalleryView::previewSize(def_.metadata);
        QWidget* view = def_.makeView ? def_.makeView(gallery_->environment(), size, std::nullopt, nullptr) : nullptr;
        preview_ = new GalleryPreview(view, WidgetGalleryView::tileSize(size), this);
        // A child added to a parent that is already visible stays hidden until it is shown.
        preview_->show();
        // The new preview is stacked above its older siblings and would cover the badge.
        badge_->raise();
        placeChildren();
    }

    // The sum mirrors the steps down the face in previewRect and paintEvent: padding, preview,
    // gap, name row, gap, sizes line, padding. A change to one needs the same change in the
    // others.
    static double faceHeight()
    {
        return kCardPadding + WidgetGalleryView::kPreviewHeight + kCardSpacing + nameRowHeight() + kCardSpacing
               + sizesHeight() + kCardPadding;
    }

protected:
    // The margin around the face is part of the widget but does not take clicks.
    bool hitButton(const QPoint& pos) const override { return faceRect().contains(pos); }

    bool event(QEvent* e) override
    {
        switch (e->type()) {
        // These events arrive only because the constructor sets WA_Hover. They still go on to the
        // base class below.
        case QEvent::HoverEnter: setHovering(true); break;
        case QEvent::HoverLeave: setHovering(false); break;
        default: break;
        }
        return QAbstractButton::event(e);
    }

    void resizeEvent(QResizeEvent* e) override
    {
        QAbstractButton::resizeEvent(e);
        placeChildren();
    }

    void paintEvent(QPaintEvent*) override
    {
        const Theme& theme = gallery_->theme();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // From here on, coordinates are those of the face at rest; the transform adds growth and
        // lift.
        p.setTransform(faceTransform());
        const QRectF face = faceRect();
        const double h = hoverProgress_;

        // Background, clipped with the card to its rounded shape (which hides its shadow).
        const QPainterPath shape = rounded(face, kCardRadius);
        p.setClipPath(shape);
        p.fillPath(shape, theme.surfaceElevated.color());
        QLinearGradient sheen(face.topLeft(), face.bottomRight());
        // The opacities follow the hover progress: halfway, this one is 0.0725.
        sheen.setColorAt(0, white(lerp(0.045, 0.10, h)));
        sheen.setColorAt(0.5, theme.accent.color(lerp(0.03, 0.10, h)));
        sheen.setColorAt(1, Qt::transparent);
        p.fillPath(shape, sheen);
        p.setPen(QPen(white(lerp(0.06, 0.12, h)), 1));
        p.setBrush(Qt::NoBrush);
        // Moved in by half the pen's width so the 1-point line lies wholly inside the clip; the
        // radius shrinks by the same amount to stay parallel to the edge.
        p.drawPath(rounded(face.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius - 0.5));

        // The preview's glass bed; the preview view itself lies above it.
        const QRectF preview = previewRect();
        // The saved state brings back the card's own clip afterwards; otherwise the name and sizes
        // below the preview would be clipped away.
        p.save();
        p.setClipPath(rounded(preview, kPreviewRadius), Qt::IntersectClip);
        GlassTileBackground::paint(p, preview, GlassTileBackground::kCornerRadius, theme, gallery_->glassStrength(),
                                   AppearanceSettings::glassContext(gallery_->environment().appearance), false);
        p.restore();

        // Symbol and name, centred as one row.
        const QFont nameFont = Fonts::system(11, QFont::DemiBold);
        const QFontMetricsF nameMetrics(nameFont);
        const double symbolSize = 10;
        const double rowY = preview.bottom() + kCardSpacing;
        const double rowH = nameRowHeight();
        // The room left for the name after the symbol and the 5-point gap. On a very narrow card
        // it stops at 0 instead of going negative.
        const double maxName = std::max(0.0, face.width() - 2 * kCardPadding - symbolSize - 5);
        const QString name = nameMetrics.elidedText(def_.metadata.displayName, Qt::ElideRight, maxName);
        const double rowW = symbolSize + 5 + nameMetrics.horizontalAdvance(name);
        const double rowX = face.center().x() - rowW / 2;
        // The box is 2 points wider than the symbol and shifted left by 1, so it stays centred on
        // the symbol's place with a point to spare on each side.
        Symbols::paint(p, QRectF(rowX, rowY, symbolSize + 2, rowH).adjusted(-1, 0, -1, 0), def_.metadata.symbol,
                       theme.accent.color(), symbolSize);
        p.setFont(nameFont);
        p.setPen(theme.textPrimary.color());
        // One point wider than measured, so that rounding does not cut the last letter.
        p.drawText(QRectF(rowX + symbolSize + 5, rowY, rowW - symbolSize - 5 + 1, rowH),
                   Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);

        // Allowed sizes.
        const QFont sizesFont = Fonts::system(8);
        p.setFont(sizesFont);
        p.setPen(theme.textSecondary.color());
        const QRectF sizes(face.left() + kCardPadding, rowY + rowH + kCardSpacing, face.width() - 2 * kCardPadding,
                           sizesHeight());
        p.drawText(sizes, Qt::AlignCenter | Qt::TextSingleLine,
                   QFontMetricsF(sizesFont).elidedText(WidgetGalleryView::sizesLine(def_.metadata), Qt::ElideRight,
                                                        sizes.width()));
    }

private:
    // The fonts must be those paintEvent uses for the name and the symbol; the taller one decides.
    static double nameRowHeight()
    {
        return std::ceil(std::max(QFontMetricsF(Fonts::system(11, QFont::DemiBold)).height(),
                                  QFontMetricsF(Symbols::font(10)).height()));
    }
    static double sizesHeight() { return std::ceil(QFontMetricsF(Fonts::system(8)).height()); }

    QRectF faceRect() const { return QRectF(rect()).adjusted(kCardInset, kCardInset, -kCardInset, -kCardInset); }
    QRectF previewRect() const
    {
        const QRectF face = faceRect();
        return QRectF(face.left() + kCardPadding, face.top() + kCardPadding, face.width() - 2 * kCardPadding,
                      WidgetGalleryView::kPreviewHeight);
    }

    bool motionAllowed() const { return !AppearanceSettings::reducesMotion(gallery_->environment().appearance); }
    // Hover and press multiply: a fully hovered and pressed card has 1.025 × 0.95, about 0.974.
    double scale() const
    {
        if (!motionAllowed())
            return 1;
        return (1 + 0.025 * hoverProgress_) * (1 - 0.05 * pressProgress_);
    }
    QTransform faceTransform() const
    {
        const QPointF c = faceRect().center();
        const double s = scale();
        const double lift = motionAllowed() ? hoverProgress_ : 0;
        QTransform t;
        // Qt applies the last call to a point first: the face's centre moves to the origin, the
        // scale acts around it, and then it moves back, up to 1 point higher on full hover.
        t.translate(c.x(), c.y() - lift);
        t.scale(s, s);
        t.translate(-c.x(), -c.y());
        return t;
    }

    void setHovering(bool hovering)
    {
        // Without a change the running animation goes on undisturbed.
        if (hovering == hovering_)
            return;
        hovering_ = hovering;
        const double target = hovering ? 1 : 0;
        // With reduce motion the spring jumps to its end; only the colours change then.
        hoverSpring_.animate(hoverProgress_, target, 0.24, 0.78, [this](double v) {
            hoverProgress_ = v;
            placeChildren();
            update();
        });
    }

    void animatePress(bool down)
    {
        if (!motionAllowed()) {
            // Clears what a press begun before reduce motion was turned on may have left; scale()
            // ignores the value meanwhile.
            pressProgress_ = 0;
            return;
        }
        pressSpring_.animate(pressProgress_, down ? 1 : 0, 0.25, 0.6, [this](double v) {
            pressProgress_ = v;
            placeChildren();
            update();
        });
    }

    // Places the preview and the badge where the face transform puts the preview area.
    void placeChildren()
    {
        const QTransform t = faceTransform();
        const double s = scale();
        const QRectF area = previewRect();
        const QSizeF tile = WidgetGalleryView::tileSize(WidgetGalleryView::previewSize(def_.metadata));
        // The placement is worked out for the face at rest, and the transform is applied to the
        // result. The layout inside the preview therefore does not change during hover.
        const auto placed = WidgetGalleryView::previewPlacement(area, tile, badge_->naturalSize());
        if (preview_) {
            // The preview view covers the area (its rounded clip is the area's); the tile is
            // drawn where the placement puts it.
            preview_->setGeometry(t.mapRect(area).toAlignedRect());
            preview_->setScale(placed.scale * s);
            // This takes the scale without the hover factor, since the area and centre passed with
            // it are those at rest. The centre is counted from the area's own corner.
            preview_->centreOn(placed.tile.center() - area.topLeft(), area.size(), tile, placed.scale);
            preview_->clipTo(kPreviewRadius * s);
        }
        // The extra point at the right and bottom keeps the scaled badge's soft edge from being
        // cut.
        badge_->setGeometry(t.mapRect(placed.badge).toAlignedRect().adjusted(0, 0, 1, 1));
        badge_->setLook(s, gallery_->theme().textPrimary.color(0.82));
    }

    WidgetGalleryView* gallery_;
    WidgetDefinition def_;
    GalleryPreview* preview_ = nullptr;
    GallerySizeBadge* badge_ = nullptr;
    bool previewBuilt_ = false;
    bool hovering_ = false;
    double hoverProgress_ = 0;
    double pressProgress_ = 0;
    SpringAnimator hoverSpring_;
    SpringAnimator pressSpring_;
};

// The header's close button: the "xmark.circle.fill" symbol, no bezel.
class GalleryCloseButton : public QAbstractButton {
public:
    explicit GalleryCloseButton(WidgetGalleryView* gallery) : QAbstractButton(gallery), gallery_(gallery)
    {
        setToolTip(QStringLiteral("Close"));
        setAccessibleName(QStringLiteral("Close"));
        // Like the cards, the button leaves the keyboard focus with the gallery.
        setFocusPolicy(Qt::NoFocus);
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::TextAntialiasing);
        Symbols::paint(p, QRectF(rect()), sym("xmark.circle.fill"), gallery_->theme().textSecondary.color(), 17);
    }

private:
    WidgetGalleryView* gallery_;
};

// ---------------------------------------------------------------------------------------------

WidgetGalleryView::WidgetGalleryView(const TileContext& env, QWidget* parent)
    : WidgetGalleryView(env, WidgetRegistry::definitions(), parent)
{
}

// The definitions are taken by value because each one is moved into its card. The cards keep a
// pointer to this gallery and ask it for the theme, environment and glass strength.
WidgetGalleryView::WidgetGalleryView(const TileContext& env, std::vector<WidgetDefinition> definitions,
                                     QWidget* parent)
    : QWidget(parent), env_(env)
{
    closeButton_ = new GalleryCloseButton(this);
    connect(closeButton_, &QAbstractButton::clicked, this, &WidgetGalleryView::closeRequested);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The grid takes the width of the viewport, so the columns stretch with the panel.
    scroll_->setWidgetResizable(true);
    scroll_->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));

    // Made without a parent; setWidget hands it to the scroll area, which then owns it.
    grid_ = new QWidget;
    grid_->setAutoFillBackground(false);
    auto* layout = new QGridLayout(grid_);
    // The cards carry kCardInset of room on every side, which the spacing gives back.
    const int spacing = static_cast<int>(kSpacing) - 2 * kCardInset;
    layout->setHorizontalSpacing(spacing);
    layout->setVerticalSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, std::max(0, 4 - kCardInset));
    for (int c = 0; c < kColumns; ++c)
        layout->setColumnStretch(c, 1);
    for (size_t i = 0; i < definitions.size(); ++i) {
        auto* card = new GalleryWidgetCard(this, std::move(definitions[i]), grid_);
        // Read from the card, since the definition has been moved out of the vector. The lambda
        // keeps its own copy.
        const QString kind = card->definition().metadata.kind;
        connect(card, &QAbstractButton::clicked, this, [this, kind] { emit addRequested(kind); });
        // Cards fill the rows from left to right in the order of the definitions.
        layout->addWidget(card, static_cast<int>(i) / kColumns, static_cast<int>(i) % kColumns);
        cards_.push_back(card);
    }
    // An empty last row takes the spare height, so a few cards stay at the top instead of
    // spreading out.
    layout->setRowStretch(layout->rowCount(), 1);
    scroll_->setWidget(grid_);
    grid_->setAutoFillBackground(false); // the scroll area turns it on

    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleVisiblePreviews(); });
    scroll_->viewport()->installEventFilter(this);
    grid_->installEventFilter(this);

    // The theme store may be absent; then there is nothing to follow, and glassStrength falls back
    // to its default.
    if (env_.themeStore) {
        connect(env_.themeStore, &ThemeStore::currentChanged, this, &WidgetGalleryView::themeChanged);
        connect(env_.themeStore, &ThemeStore::glassStrengthChanged, this, &WidgetGalleryView::themeChanged);
    }
    layoutChildren();
}

// Releases the keyboard here as well, because hideEvent of this class no longer runs once the base
// class is being destroyed.
WidgetGalleryView::~WidgetGalleryView()
{
    if (env_.keyboard)
        env_.keyboard->release(this);
}

// The wide size is preferred wherever it is allowed, even if the kind is added in another; the
// badge still names the default size.
WidgetSize WidgetGalleryView::previewSize(const WidgetMetadata& metadata)
{
    const auto& allowed = metadata.allowedSizes;
    return std::find(allowed.begin(), allowed.end(), WidgetSize::wide) != allowed.end() ? WidgetSize::wide
                                                                                        : metadata.defaultSize;
}

QSizeF WidgetGalleryView::tileSize(WidgetSize size)
{
    return GridMetrics::tileSize(size);
}

double WidgetGalleryView::previewScale(const QSizeF& available, const QSizeF& tile)
{
    // Written as a negated test so that a NaN size is caught along with zero and negative ones.
    if (!(tile.width() > 0) || !(tile.height() > 0))
        return 1;
    // The limit of 1 means a tile is shrunk but not enlarged. A 160 × 74 tile in 120 × 60 gives
    // the smaller of 0.75 and 0.81, so 0.75; an area without room gives 0.
    const double s = std::min({available.width() / tile.width(), available.height() / tile.height(), 1.0});
    return std::isfinite(s) && s > 0 ? s : 0;
}

// The tile is first centred in the whole area, with the badge in the top right corner. Only if the
// strip beside the tile is too narrow for the badge is the tile fitted again into the room below
// it.
WidgetGalleryView::PreviewPlacement WidgetGalleryView::previewPlacement(const QRectF& area, const QSizeF& tile,
                                                                      const QSizeF& badge)
{
    PreviewPlacement out;
    out.badge = QRectF(area.right() - kBadgeInset - badge.width(), area.top() + kBadgeInset, badge.width(), badge.height());
    QRectF room = area;
    out.scale = previewScale(room.size(), tile);
    // The free width on each side of the centred tile. A tile shown 100 wide in a 140-wide area
    // leaves 20, too little for a badge 24 wide.
    const double side = (area.width() - tile.width() * out.scale) / 2;
    if (side < badge.width() + 2 * kBadgeInset) {
        room.setTop(out.badge.bottom() + kBadgeInset);
        out.scale = previewScale(room.size(), tile);
    }
    const QSizeF shown = tile * out.scale;
    out.tile = QRectF(room.center().x() - shown.width() / 2, room.center().y() - shown.height() / 2, shown.width(),
                      shown.height());
    return out;
}

// Columns come first: a tile two cells wide and one high reads 2×1.
QString WidgetGalleryView::sizeLabel(WidgetSize size)
{
    return QStringLiteral("%1\u00D7%2").arg(colSpan(size)).arg(rowSpan(size));
}

QString WidgetGalleryView::sizesLine(const WidgetMetadata& metadata)
{
    QStringList labels;
    for (WidgetSize s : metadata.allowedSizes)
        labels << sizeLabel(s);
    return labels.join(QStringLiteral(" \u00B7 "));
}

QStringList WidgetGalleryView::kinds() const
{
    QStringList list;
    for (const GalleryWidgetCard* card : cards_)
        list << card->definition().metadata.kind;
    return list;
}

// Returns null when no card has this kind.
QAbstractButton* WidgetGalleryView::card(const QString& kind) const
{
    for (GalleryWidgetCard* card : cards_)
        if (card->definition().metadata.kind == kind)
            return card;
    return nullptr;
}

// Counts the cards whose ensurePreview has run, including kinds that have no view.
int WidgetGalleryView::builtPreviewCount() const
{
    return static_cast<int>(std::count_if(cards_.begin(), cards_.end(), [](auto* c) { return c->hasPreview(); }));
}

// Looked up on each call and not cached, so a repaint is enough to show a new theme.
const Theme& WidgetGalleryView::theme() const
{
    return currentTheme(env_.themeStore);
}

double WidgetGalleryView::glassStrength() const
{
    return env_.themeStore ? env_.themeStore->glassStrength() : ThemeStore::kDefaultGlassStrength;
}

QRectF WidgetGalleryView::panelRect() const
{
    // A view wider than kMaxWidth keeps the panel at that width and splits the rest evenly on both
    // sides; a narrower one is filled.
    const double w = std::min<double>(kMaxWidth, width());
    return QRectF((width() - w) / 2, 0, w, height());
}

void WidgetGalleryView::layoutChildren()
{
    const QRectF panel = panelRect();
    const QRectF content = panel.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QFontMetricsF title(Fonts::rounded(14, QFont::DemiBold));
    // paintEvent works out the header height with the same font and formula. The two must stay
    // alike, or the title and the close button no longer line up.
    const double headerH = std::max<double>(std::ceil(title.height()), closeButton_->height());
    closeButton_->move(static_cast<int>(std::lround(content.right() - closeButton_->width())),
                       static_cast<int>(std::lround(content.top() + (headerH - closeButton_->height()) / 2)));
    const double top = content.top() + headerH + 12;
    // Widened by the cards' inset on each side, so that the card faces, not their margins, line up
    // with the content edges. The height stops at 0 when the panel is lower than its header.
    const QRectF scroll = QRectF(content.left(), top, content.width(), std::max(0.0, content.bottom() - top))
                              .adjusted(-kCardInset, -kCardInset, kCardInset, kCardInset);
    scroll_->setGeometry(scroll.toAlignedRect());
}

void WidgetGalleryView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
    scheduleVisiblePreviews();
}

void WidgetGalleryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    scheduleVisiblePreviews();
    // The panel takes no keyboard on its own: the gallery asks for it, so Escape reaches it.
    if (env_.keyboard)
        env_.keyboard->request(this);
}

void WidgetGalleryView::hideEvent(QHideEvent* event)
{
    // Gives the keyboard back while the gallery is hidden; showEvent asks for it again.
    if (env_.keyboard)
        env_.keyboard->release(this);
    QWidget::hideEvent(event);
}

void WidgetGalleryView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit closeRequested();
        return;
    }
    // The base class ignores other keys, which lets them go on to the parent.
    QWidget::keyPressEvent(event);
}

// The grid and the viewport change size without a resize of the gallery itself, and either can
// bring new cards into view. The events are only watched and still reach their targets.
bool WidgetGalleryView::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == scroll_->viewport() || watched == grid_)
        && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show))
        scheduleVisiblePreviews();
    return QWidget::eventFilter(watched, event);
}

void WidgetGalleryView::scheduleVisiblePreviews()
{
    // Many events in a row lead to a single check, as only the first one queues it.
    if (previewCheckQueued_)
        return;
    previewCheckQueued_ = true;
    // The queued call runs after the current events, when the layout has had a chance to settle,
    // and Qt drops it if the gallery is deleted first.
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before the work, so that events caused by building previews can queue another
        // check.
        previewCheckQueued_ = false;
        buildVisiblePreviews();
    }, Qt::QueuedConnection);
}

void WidgetGalleryView::buildVisiblePreviews()
{
    // A hidden gallery builds nothing; showEvent queues a new check.
    if (!isVisible())
        return;
    const QRect visible = scroll_->viewport()->rect();
    for (GalleryWidgetCard* card : cards_) {
        if (card->hasPreview())
            continue;
        // The card's place is taken in viewport coordinates, so scrolling is accounted for. A card
        // that is only partly visible counts as well.
        const QRect r(card->mapTo(scroll_->viewport(), QPoint(0, 0)), card->size());
        if (r.intersects(visible))
            card->ensurePreview();
    }
}

void WidgetGalleryView::themeChanged()
{
    update();
    closeButton_->update();
    for (GalleryWidgetCard* card : cards_) {
        card->refreshLook();
    }
}

void WidgetGalleryView::paintEvent(QPaintEvent*)
{
    const Theme& t = theme();
    const QRectF panel = panelRect();
    if (panel.isEmpty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Shadow: black at 0.45, radius 28, 12 down, around the panel only.
    p.save();
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    // The panel is cut out of the clip, so the shadow falls only around it and does not darken the
    // surface. What would reach beyond the widget is not drawn.
    p.setClipPath(outside.subtracted(rounded(panel, kCornerRadius)));
    GlassShadow{0.45, 28, 12}.paint(p, rounded(panel, kCornerRadius), Qt::black);
    p.restore();

    p.fillPath(rounded(panel, kCornerRadius), t.surface.color());

    // Header title.
    const QRectF content = panel.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    const QFont titleFont = Fonts::rounded(14, QFont::DemiBold);
    const double headerH = std::max<double>(std::ceil(QFontMetricsF(titleFont).height()), closeButton_->height());
    p.setFont(titleFont);
    p.setPen(t.textPrimary.color());
    // The width leaves out the close button and an 8-point gap, so the title does not run under
    // it.
    p.drawText(QRectF(content.left(), content.top(), content.width() - closeButton_->width() - 8, headerH),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, QStringLiteral("Add a widget"));
}
