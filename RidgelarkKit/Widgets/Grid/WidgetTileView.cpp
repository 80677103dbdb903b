#include "Widgets/Grid/WidgetTileView.h"

#include "Platform/Core/CheckedConversion.h"
#include "Platform/Core/Log.h"
#include "Platform/WindowSystem/KeyboardFocus.h"
#include "Platform/WindowSystem/Pointer.h"
#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Widgets/Kit/TileInteraction.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/Glass.h"
#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"
#include "Widgets/Grid/GridStore.h"
#include "Widgets/Kit/TileSettingsView.h"
#include "Widgets/Kit/TileView.h"
#include "Theme/Symbols.h"
#include "Widgets/Grid/WidgetMetadata.h"
#include "Widgets/Grid/WidgetRegistry.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

std::vector<TileMenuEntry> tileMenuModel(const WidgetDefinition* definition)
{
    std::vector<TileMenuEntry> out;
    if (definition && definition->metadata.hasSettings) {
        out.push_back({TileMenuEntry::Kind::flip, QStringLiteral("Settings (Flip)"), {}});
        out.push_back({TileMenuEntry::Kind::separator, QString(), {}});
    }
    if (definition)
        out.push_back({TileMenuEntry::Kind::sizeSubmenu, QStringLiteral("Size"), definition->metadata.allowedSizes});
    out.push_back({TileMenuEntry::Kind::remove, QStringLiteral("Remove"), {}});
    return out;
}

namespace {

// The small round close button of the settings side.
class CloseButton : public QWidget {
public:
    CloseButton(const TileContext& env, std::function<void()> action, QWidget* parent)
        : QWidget(parent), env_(env), action_(std::move(action))
    {
        setFixedSize(18, 18);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, static_cast<int>(255 * 0.08)));
        p.drawEllipse(rect());
        QColor c = env_.themeStore->current().textSecondary.color();
        c.setAlphaF(c.alphaF() * 0.8);
        Symbols::paint(p, QRectF(rect()), sym("xmark"), c, 11);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && rect().contains(e->pos()) && action_)
            action_();
    }

private:
    TileContext env_;
    std::function<void()> action_;
};

// The settings side: the kind's editor, or a note that there is none, and the close button.
class TileBack : public QWidget {
public:
    TileBack(const TileContext& env, const WidgetInstance& instance, QWidget* parent)
        : QWidget(parent), env_(env), instance_(instance)
    {
        const WidgetDefinition* def = WidgetRegistry::definition(instance.kind);
        if (def && def->makeSettingsView) {
            auto* scroll = new QScrollArea(this);
            scroll->setFrameShape(QFrame::NoFrame);
            scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            scroll->setWidgetResizable(true);
            scroll->setStyleSheet(QStringLiteral("background: transparent;"));
            GridStore* grid = env.gridStore;
            auto commit = [grid](const WidgetInstance& written) {
                if (grid)
                    grid->update(written);
            };
            QWidget* editor = def->makeSettingsView(env, instance, commit, nullptr);
            auto* holder = new QWidget;
            auto* l = new QVBoxLayout(holder);
            l->setContentsMargins(kSideMargin, 14, kSideMargin, 12);
            holderLayout_ = l;
            if (editor)
                l->addWidget(editor);
            l->addStretch();
            scroll->setWidget(holder);
            editor_ = scroll;
        }
        close_ = new CloseButton(env, [vm = env.interaction] { vm->setFlippedWidgetID(std::nullopt); }, this);
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // A one-column side (about 70 points) keeps the room for its title and pickers.
        if (holderLayout_) {
            const int side = width() < 2 * kSideMargin + 100 ? kNarrowSideMargin : kSideMargin;
            holderLayout_->setContentsMargins(side, 14, side, 12);
        }
        if (editor_)
            editor_->setGeometry(rect());
        close_->move(width() - 8 - close_->width(), 8);
        close_->raise();
    }
    void paintEvent(QPaintEvent*) override
    {
        if (editor_)
            return;
        QPainter p(this);
        p.setFont(Fonts::rounded(11, QFont::Medium));
        p.setPen(TileSettingsView::sideColors(env_.themeStore->current()).label);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("Settings coming soon"));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // A tap on the back of a small tile turns it round; larger ones use the button or menu.
        if (e->button() == Qt::LeftButton && instance_.size == WidgetSize::small)
            env_.interaction->setFlippedWidgetID(std::nullopt);
    }

private:
    TileContext env_;
    WidgetInstance instance_;
    static constexpr int kSideMargin = 12;
    static constexpr int kNarrowSideMargin = 6;
    QWidget* editor_ = nullptr;
    QWidget* close_ = nullptr;
    QVBoxLayout* holderLayout_ = nullptr;
};

// The front of a tile whose kind the registry does not know.
class Placeholder : public QWidget {
public:
    explicit Placeholder(const TileContext& env, QWidget* parent) : QWidget(parent), env_(env)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        Symbols::paint(p, QRectF(rect()), sym("questionmark.circle"), env_.themeStore->current().textSecondary.color(), 17);
    }

private:
    TileContext env_;
};

// Every tile of one size in one look has the same backdrop: it is drawn once and shared by all
// tiles, also by those of the next expansion. A handful of sizes and looks at most are kept.
const QImage& sharedBackdrop(const QSize& size, qreal dpr, const Theme& theme, double strength, const GlassContext& ctx,
                             bool hovering)
{
    static KeptPictures backdrops(12);
    static const QImage none;
    if (size.isEmpty())
        return none;
    const QByteArray key = paintKey(size.width(), size.height(), dpr, strength, hovering, ctx.reduceTransparency,
                                    ctx.compositorAvailable, theme.accent.color().rgba(), theme.separator.color().rgba(),
                                    theme.surfaceElevated.color().rgba());
    return backdrops.picture(key, QSizeF(size), dpr, [&](QPainter& g) {
        GlassTileBackground::paint(g, QRectF(QPointF(0, 0), QSizeF(size)), 22, theme, strength, ctx, hovering);
    });
}

} // namespace

WidgetTileView::WidgetTileView(const TileContext& env, const WidgetInstance& instance, QWidget* parent)
    : QWidget(parent), env_(env), instance_(instance)
{
    setMouseTracking(true);
    shownFlipped_ = isFlipped();
    turnAnim_.setDuration(260);
    connect(&turnAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        const double t = v.toDouble();
        // First half folds the old side away, second half unfolds the new one.
        if (t >= 0.5 && shownFlipped_ != isFlipped()) {
            shownFlipped_ = isFlipped();
            rebuildContent();
        }
        turn_ = std::abs(1 - 2 * t);
        layoutContent();
        update();
    });
    connect(&turnAnim_, &QVariantAnimation::finished, this, [this] {
        turn_ = 1;
        if (shownFlipped_ != isFlipped()) {
            shownFlipped_ = isFlipped();
            rebuildContent();
        } else if (!shownFlipped_ && frontOutdated_) {
            rebuildContent(); // resized while it turned back
        }
        layoutContent();
        update();
    });
    turnAnim_.setStartValue(0.0);
    turnAnim_.setEndValue(1.0);
    connect(env_.interaction, &TileInteraction::flippedWidgetIDChanged, this, &WidgetTileView::flippedChanged);
    auto restyle = [this] { update(); };
    connect(env_.themeStore, &ThemeStore::currentChanged, this, restyle);
    connect(env_.themeStore, &ThemeStore::glassStrengthChanged, this, restyle);
    rebuildContent();
}

WidgetTileView::~WidgetTileView()
{
    if (env_.keyboard)
        env_.keyboard->release(this);
}

bool WidgetTileView::isFlipped() const
{
    return env_.interaction->flippedWidgetID() == instance_.id;
}

void WidgetTileView::flippedChanged()
{
    const bool flipped = isFlipped();
    if (flipped == shownFlipped_ && !turnAnim_.state())
        return;
    env_.interaction->setOptionsOpen(flipped);
    // The tile the user turns holds the keyboard while it shows its settings side, so that
    // Escape turns it back as it closes the other editors.
    if (KeyboardFocus* keyboard = env_.keyboard; keyboard && flipped && isVisible())
        keyboard->request(this);
    else if (keyboard && !flipped)
        keyboard->release(this);
    if (AppearanceSettings::reducesMotion(env_.appearance) || !isVisible()) {
        shownFlipped_ = flipped;
        rebuildContent();
        return;
    }
    if (turnAnim_.state() != QAbstractAnimation::Running)
        turnAnim_.start();
}

QWidget* WidgetTileView::buildFront()
{
    const WidgetDefinition* def = WidgetRegistry::definition(instance_.kind);
    if (def && def->makeView)
        if (QWidget* w = def->makeView(env_, instance_.size, instance_, this))
            return w;
    return new Placeholder(env_, this);
}

QWidget* WidgetTileView::buildBack()
{
    return new TileBack(env_, instance_, this);
}

void WidgetTileView::setInstance(const WidgetInstance& instance)
{
    if (instance == instance_)
        return;
    const bool otherView = instance.size != instance_.size || instance.kind != instance_.kind;
    const bool newSettings = instance.settings != instance_.settings;
    instance_ = instance;
    if (!front_ || (!otherView && !newSettings))
        return;
    // New settings reach the front as it stands: what it runs (a pomodoro's phase) goes on. A new
    // size or kind needs another front, built at once where it shows and else when it next does.
    if (auto* tile = qobject_cast<TileView*>(front_.data()); tile && !otherView) {
        tile->setInstance(instance_);
        return;
    }
    if (content_ == front_ && turnAnim_.state() == QAbstractAnimation::Running) {
        frontOutdated_ = true; // it turns away now; the side it turns to comes back new
        return;
    }
    if (content_ == front_) {
        rebuildContent(true);
        return;
    }
    dropFront();
}

void WidgetTileView::dropFront()
{
    if (front_) {
        front_->hide();
        front_->deleteLater();
    }
    front_ = nullptr;
    frontOutdated_ = false;
}

void WidgetTileView::rebuildContent(bool newFront)
{
    // The old side goes from sight at once: until then it would still be drawn as the narrow strip
    // the turn left it at. The settings side is built anew every time; the front is kept while the
    // settings side shows, so that what it runs (a pomodoro's phase, a breathing exercise) goes on
    // as it does while the panel is closed.
    if (back_) {
        back_->hide();
        back_->deleteLater();
        back_ = nullptr;
    }
    if (newFront || frontOutdated_)
        dropFront();
    if (shownFlipped_) {
        if (front_)
            front_->hide();
        back_ = buildBack();
        content_ = back_;
    } else {
        if (!front_)
            front_ = buildFront();
        content_ = front_;
    }
    if (content_->parentWidget() != this)
        content_->setParent(this);
    layoutContent();
    content_->show();
}

void WidgetTileView::layoutContent()
{
    if (!content_)
        return;
    const QRect inner = rect().adjusted(8, 8, -8, -8);
    if (shownFlipped_) {
        // The settings side uses the whole tile; the close button sits in its corner.
        const int w = CheckedConversion::clampedInt(width() * turn_, 1, width(), width());
        content_->setGeometry((width() - w) / 2, 0, std::max(1, w), height());
    } else {
        const int w = CheckedConversion::clampedInt(inner.width() * turn_, 1, std::max(1, inner.width()), inner.width());
        content_->setGeometry(inner.x() + (inner.width() - w) / 2, inner.y(), std::max(1, w), inner.height());
    }
}

void WidgetTileView::setTargetSize(const QSize& size)
{
    if (size == targetSize_)
        return;
    targetSize_ = size;
    update();
}

void WidgetTileView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutContent();
}

void WidgetTileView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = width() * turn_;
    const QRectF r((width() - w) / 2, 0, w, height());
    const GlassContext ctx = AppearanceSettings::glassContext(env_.appearance);
    const Theme& theme = env_.themeStore->current();
    const double strength = env_.themeStore->glassStrength();
    // Drawn flat at the size the tile settles at, then stretched to the size and turn of this frame.
    const QSize full = targetSize_.isEmpty() ? size() : targetSize_;
    const QImage& backdrop = sharedBackdrop(full, devicePixelRatioF(), theme, strength, ctx, hovering_);
    if (!backdrop.isNull()) {
        if (r == QRectF(QPointF(0, 0), QSizeF(full)))
            p.drawImage(QPointF(0, 0), backdrop);
        else
            p.drawImage(r, backdrop, QRectF(backdrop.rect()));
    }
    if (shownFlipped_) {
        // The settings side stands over its neighbours and its own front: an opaque dark glass
        // in the theme's colours, edged like the glass.
        QPainterPath side;
        side.addRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 22, 22);
        p.fillPath(side, TileSettingsView::sideColors(theme).side);
        p.strokePath(side, QPen(theme.separator.color(), 1));
    }
}

void WidgetTileView::enterEvent(QEnterEvent*)
{
    hovering_ = true;
    update();
}

void WidgetTileView::leaveEvent(QEvent*)
{
    hovering_ = false;
    update();
}

void WidgetTileView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        pressed_ = true;
        pressPos_ = event->pos();
    }
    event->accept();
}

void WidgetTileView::mouseMoveEvent(QMouseEvent* event)
{
    if (pressed_ && (event->buttons() & Qt::LeftButton) &&
        (event->pos() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
        pressed_ = false;
        emit dragStarted(this);
    }
}

void WidgetTileView::mouseReleaseEvent(QMouseEvent* event)
{
    pressed_ = false;
    event->accept(); // a tap on a tile never reaches the panel background
}

QMenu* WidgetTileView::buildMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The open menu holds the pointer, so the tile sees no leave while the pointer moves away:
    // when the menu goes, the highlight follows where the pointer is now.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        const bool inside = env_.pointer
            && rect().contains(mapFromGlobal(ScreenCoordinates::pointToQt(env_.pointer->location())).toPoint());
        if (inside != hovering_) {
            hovering_ = inside;
            update();
        }
    });
    const WidgetDefinition* def = WidgetRegistry::definition(instance_.kind);
    TileInteraction* vm = env_.interaction;
    GridStore* grid = env_.gridStore;
    const QUuid id = instance_.id;
    for (const TileMenuEntry& e : tileMenuModel(def)) {
        switch (e.kind) {
        case TileMenuEntry::Kind::flip:
            menu->addAction(e.title, menu, [vm, id] {
                vm->setFlippedWidgetID(vm->flippedWidgetID() == id ? std::nullopt : std::optional<QUuid>(id));
            });
            break;
        case TileMenuEntry::Kind::separator: menu->addSeparator(); break;
        case TileMenuEntry::Kind::sizeSubmenu: {
            QMenu* sizes = menu->addMenu(e.title);
            for (WidgetSize s : e.sizes)
                sizes->addAction(menuTitle(s), menu, [grid, id, s] { grid->setSize(id, s); });
            break;
        }
        case TileMenuEntry::Kind::remove:
            menu->addAction(e.title, menu, [grid, vm, id] {
                // A removed tile that was turned leaves no turned state behind.
                if (vm->flippedWidgetID() == id) {
                    vm->setFlippedWidgetID(std::nullopt);
                    vm->setOptionsOpen(false);
                }
                grid->remove(id);
            });
            break;
        }
    }
    return menu;
}

void WidgetTileView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && isFlipped()) {
        event->accept();
        env_.interaction->setFlippedWidgetID(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void WidgetTileView::hideEvent(QHideEvent* event)
{
    if (env_.keyboard)
        env_.keyboard->release(this);
    QWidget::hideEvent(event);
}

void WidgetTileView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = buildMenu(window());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QString kind = instance_.kind;
    connect(menu, &QMenu::aboutToHide, menu, [kind] { trace(QStringLiteral("Tile menu closed: %1").arg(kind)); });
    menu->popup(event->globalPos());
    trace(QStringLiteral("Tile menu shown: %1").arg(kind));
}
