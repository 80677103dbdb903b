/*
 * Turns a press on a small monitor picture into a move of the active window of another program.
 * paintEvent picks one of three faces, lock, out-of-reach notice or buttons, tested in that order,
 * and fills taps_ to match. A completed click runs the area's action; for a button that is snap(),
 * which has WindowSnapper work out the geometry and pass it to WindowMover. Of the outcomes, just
 * outOfReach changes what the tile shows. The tick keeps hasPermission_ current, while a timer, a
 * press or a later snap ends the notice.
 */
#include "Widgets/Desktop/WindowSnapperWidget.h"

#include "Platform/Core/CheckedConversion.h"
#include "Platform/Core/Log.h"
#include "Platform/WindowSystem/WindowMover.h"
#include "Theme/Colors.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Desktop/DesktopContext.h"
#include "Widgets/Kit/TileText.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

// ----------------------------------------------------------------------------------------------
// Actions and geometry

namespace SnapActions {

QString toString(SnapAction action)
{
    switch (action) {
    case SnapAction::leftHalf: return QStringLiteral("Left");
    case SnapAction::rightHalf: return QStringLiteral("Right");
    case SnapAction::topHalf: return QStringLiteral("Top");
    case SnapAction::bottomHalf: return QStringLiteral("Bottom");
    case SnapAction::fullScreen: return QStringLiteral("Full");
    case SnapAction::center: return QStringLiteral("Center");
    }
    // Reached just by a value outside the enumerators; the result is then a null string.
    return {};
}

std::optional<SnapAction> fromString(const QString& text)
{
    // Searches with toString itself, so the two directions cannot drift apart. The match is exact:
    // "Left" is found, "left" gives nullopt.
    for (SnapAction a : kAll)
        if (toString(a) == text)
            return a;
    return std::nullopt;
}

} // namespace SnapActions

// With y pointing up, the top half is the one with the larger y. For a frame at 0,40 of 1920 x
// 1040 it starts at y 560, and the centre target is 1440 x 780 at 240,170. Opposite halves share
// the same dividing coordinate, fractional or not, which the rounding in request() relies on.
QRectF WindowSnapper::target(SnapAction action, const QRectF& v)
{
    const double x = v.x(), y = v.y(), w = v.width(), h = v.height();
    switch (action) {
    case SnapAction::leftHalf: return {x, y, w * 0.5, h};
    case SnapAction::rightHalf: return {x + w * 0.5, y, w * 0.5, h};
    case SnapAction::topHalf: return {x, y + h * 0.5, w, h * 0.5};
    case SnapAction::bottomHalf: return {x, y, w, h * 0.5};
    case SnapAction::fullScreen: return {x, y, w, h};
    case SnapAction::center: {
        const double cw = w * 0.75, ch = h * 0.75;
        return {x + (w - cw) * 0.5, y + (h - ch) * 0.5, cw, ch};
    }
    }
    return v;
}

WindowSnapper::Request WindowSnapper::request(SnapAction action, const QRect& workArea,
                                              std::optional<int> firstScreenHeight, const QMargins& extents)
{
    // The height cancels out, since it is applied once going in and once coming back. The 1080
    // fallback therefore leads to the same placement as the real height would.
    const double H = firstScreenHeight ? double(*firstScreenHeight) : 1080.0;
    // Into y-up coordinates, the target there, and back to y down.
    const QRectF visibleYUp(workArea.x(), H - (double(workArea.y()) + workArea.height()), workArea.width(),
                            workArea.height());
    const QRectF t = target(action, visibleYUp);
    const double left = t.x();
    // The upper edge in y-up coordinates is y plus height. A work area of 1920 x 1040 at the top
    // of a 1080 screen becomes y 40; its top half spans 560 to 1080 there and comes back as top 0,
    // bottom 520.
    const double top = H - (t.y() + t.height());
    // Whole pixels: every edge rounds to the nearest, so two halves meet without a gap or overlap.
    const auto whole = [](double v) { return CheckedConversion::clampedInt(std::round(v), -1000000, 1000000, 0); };
    // Edges are rounded and sizes taken from their difference, never rounded on their own. On a
    // work area 1367 wide starting at 0 the middle is 683.5: both halves put that edge at 684 and
    // come out 684 and 683 wide.
    const int x0 = whole(left), y0 = whole(top);
    const int x1 = whole(left + t.width()), y1 = whole(top + t.height());
    Request r;
    r.frameTopLeft = QPoint(x0, y0);
    // The position is that of the frame, so the extents reduce just the size: a 960 wide target
    // with borders of 5 leaves a client 950 wide. The minimum of 1 covers extents larger than the
    // target.
    r.clientSize = QSize(std::max(1, x1 - x0 - extents.left() - extents.right()),
                         std::max(1, y1 - y0 - extents.top() - extents.bottom()));
    return r;
}

WindowSnapper::Outcome WindowSnapper::snapFrontmostWindow(WindowMover& mover, SnapAction action)
{
    const QString name = SnapActions::toString(action);
    // The checks go from general to specific, and each failure returns before anything is moved,
    // leaving one trace line with its reason.
    if (!mover.trusted()) {
        trace(QStringLiteral("Snap %1: windows cannot be moved here").arg(name));
        return Outcome::cannotMove;
    }
    const std::optional<ForeignWindow> window = mover.activeWindow();
    if (!window) {
        // Asked just when there is no window to move, to tell an active window that cannot be
        // reached from there being none; the tile shows a notice for the first alone.
        if (mover.activeOutOfReach()) {
            trace(QStringLiteral("Snap %1: the active window is not an X11 window").arg(name));
            return Outcome::outOfReach;
        }
        trace(QStringLiteral("Snap %1: no active window of another program").arg(name));
        return Outcome::noWindow;
    }
    const Request r = request(action, window->workArea, mover.firstScreenHeight(), window->extents);
    // The work area comes with the window itself. Outcome::moved says that the request was made;
    // the window's resulting place is not read back.
    mover.moveResize(window->id, r.frameTopLeft, r.clientSize);
    trace(QStringLiteral("Snap %1: window 0x%2 to %3,%4 %5x%6")
              .arg(name, QString::number(window->id, 16))
              .arg(r.frameTopLeft.x())
              .arg(r.frameTopLeft.y())
              .arg(r.clientSize.width())
              .arg(r.clientSize.height()));
    return Outcome::moved;
}

// ----------------------------------------------------------------------------------------------
// Descriptor

WidgetDefinition WindowSnapperWidget::definition()
{
    WidgetDefinition d;
    d.metadata.kind = QStringLiteral("window_snapper");
    d.metadata.displayName = QStringLiteral("Window Snapper");
    d.metadata.symbol = sym("macwindow.badge.plus");
    d.metadata.allowedSizes = {WidgetSize::small, WidgetSize::wide};
    d.metadata.defaultSize = WidgetSize::wide;
    d.metadata.refresh = RefreshCadence::never();
    d.metadata.permissions = {WidgetPermission::accessibility};
    d.metadata.hasSettings = false;
    d.makeView = makeViewOf<WindowSnapperView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

namespace {
constexpr double kOutOfReachSeconds = 4;
}

// hasPermission_ starts out false, so a live tile shows the lock face until checkTrust() has found
// the mover trusted.
WindowSnapperView::WindowSnapperView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                     QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    // A preview asks nothing of the window manager and shows the buttons.
    if (isPreview())
        hasPermission_ = true;
    else
        setTicking(true); // the trust check, once a second while shown
}

void WindowSnapperView::tick(const QDateTime&)
{
    checkTrust();
}

void WindowSnapperView::checkTrust()
{
    // A desktop without a window mover counts as not trusted. As this runs at every tick, a
    // repaint is asked for just when the answer changes.
    const bool trusted = desktopOf(env()).windowMover && desktopOf(env()).windowMover->trusted();
    if (trusted != hasPermission_) {
        hasPermission_ = trusted;
        update();
    }
}

QString WindowSnapperView::outOfReachText(WidgetSize size)
{
    return size == WidgetSize::small ? QStringLiteral("X11 windows only")
                                     : QStringLiteral("Only X11 windows can be moved");
}

void WindowSnapperView::snap(SnapAction action)
{
    WindowMover* mover = desktopOf(env()).windowMover;
    if (!mover)
        return;
    const bool outOfReach = WindowSnapper::snapFrontmostWindow(*mover, action) == WindowSnapper::Outcome::outOfReach;
    // With no notice up and none needed, nothing on the tile changes. A repeated outOfReach does
    // pass this test, so the end of its notice is scheduled afresh.
    if (outOfReach == outOfReachShown_ && !outOfReach)
        return;
    outOfReachShown_ = outOfReach;
    outOfReachEnd_.reset();
    // The notice stays a few seconds, then the buttons come back.
    if (outOfReach && env().scheduler)
        outOfReachEnd_ = env().scheduler->after(kOutOfReachSeconds, [this] {
            // The member owns the work whose callback is running. Moving it into a local empties
            // the member at once but keeps the handle alive until the callback returns.
            auto done = std::move(outOfReachEnd_);
            outOfReachShown_ = false;
            update();
        });
    update();
}

void WindowSnapperView::mousePressEvent(QMouseEvent* event)
{
    // Nothing runs on the press: click_ is given the index of the area under the pointer, and the
    // action waits for mouseReleaseEvent. A preview passes its presses on to the base class.
    if (!isPreview() && click_.press(event, taps_.indexAt(event->position())))
        return;
    TileView::mousePressEvent(event);
}

void WindowSnapperView::mouseReleaseEvent(QMouseEvent* event)
{
    if (const std::optional<int> area = click_.release(event, taps_.indexAt(event->position()))) {
        taps_.run(*area);
        return;
    }
    TileView::mouseReleaseEvent(event);
}

// These are painter coordinates with y down, so the top half starts at 0, unlike in
// WindowSnapper::target(). The centre picture takes 0.6 of each side, not the 0.75 of the real
// move: 16.8 x 10.8 inside 28 x 18.
QRectF WindowSnapperView::previewRect(SnapAction action, const QSizeF& s)
{
    const double W = s.width(), H = s.height();
    switch (action) {
    case SnapAction::leftHalf: return {0, 0, W * 0.5, H};
    case SnapAction::rightHalf: return {W * 0.5, 0, W * 0.5, H};
    case SnapAction::topHalf: return {0, 0, W, H * 0.5};
    case SnapAction::bottomHalf: return {0, H * 0.5, W, H * 0.5};
    case SnapAction::fullScreen: return {0, 0, W, H};
    case SnapAction::center: return {W * 0.2, H * 0.2, W * 0.6, H * 0.6};
    }
    return {};
}

void WindowSnapperView::paintPreview(QPainter& p, const QRectF& r, SnapAction action) const
{
    QPainterPath monitor;
    monitor.addRoundedRect(r, 3, 3);
    p.setPen(QPen(Colors::white(0.12), 1));
    p.setBrush(Colors::black(0.3));
    p.drawPath(monitor);
    // The clip is set after the outline is drawn, so it limits just the accent fill; restore()
    // then lifts it for the next monitor and the labels.
    p.save();
    p.setClipRect(r);
    QColor accent = theme().accent.color();
    // Multiplies the accent's own alpha, so a theme colour that is already translucent stays so in
    // proportion.
    accent.setAlphaF(float(accent.alphaF() * 0.7));
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    p.drawRect(previewRect(action, r.size()).translated(r.topLeft()));
    p.restore();
}

void WindowSnapperView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    taps_.clear();
    const Theme& t = theme();
    const QRectF bounds = rect();
    const bool small = tileSize() == WidgetSize::small;

    if (!hasPermission_) {
        const double symbolSize = small ? 14 : 18, textSize = small ? 8 : 10;
        const QString text = small ? QStringLiteral("Rechte") : QStringLiteral("Rechte verpassen");
        // Symbol, gap and text line as one block, centred vertically: 14 + 4 + 8 + 4 = 30 on the
        // small tile, 36 on the wide one. The notice below uses the same layout.
        const double total = symbolSize + 4 + textSize + 4;
        const double top = bounds.center().y() - total / 2;
        Symbols::paint(p, QRectF(bounds.left(), top, bounds.width(), symbolSize + 2), sym("lock.shield.fill"),
                       t.accent.color(), symbolSize);
        TileText::drawLine(p, QRectF(bounds.left() + 4, top + symbolSize + 4, bounds.width() - 8, textSize + 4), text,
                           TileText::font(textSize, QFont::Bold), t.textPrimary.color(), Qt::AlignCenter, 0.8);
        // Nothing to consent to here: a press looks again at once.
        taps_.add(bounds, [this] { checkTrust(); });
        // Leaving here keeps the whole tile as the one tap area, so no snap can start from the
        // lock face.
        return;
    }

    if (outOfReachShown_) {
        // The window in use belongs to a program this desktop lets no one move (a Wayland one).
        const double symbolSize = small ? 14 : 18, textSize = small ? 8 : 10;
        const double total = symbolSize + 4 + textSize + 4;
        const double top = bounds.center().y() - total / 2;
        Symbols::paint(p, QRectF(bounds.left(), top, bounds.width(), symbolSize + 2),
                       sym("exclamationmark.triangle.fill"), t.accent.color(), symbolSize);
        TileText::drawLine(p, QRectF(bounds.left() + 4, top + symbolSize + 4, bounds.width() - 8, textSize + 4),
                           outOfReachText(tileSize()), TileText::font(textSize, QFont::Bold), t.textPrimary.color(),
                           Qt::AlignCenter, 0.8);
        // A press brings the buttons back at once.
        taps_.add(bounds, [this] {
            outOfReachEnd_.reset();
            outOfReachShown_ = false;
            update();
        });
        return;
    }

    QList<SnapAction> actions;
    if (small)
        actions = {SnapAction::leftHalf, SnapAction::rightHalf};
    else
        actions = QList<SnapAction>(std::begin(SnapActions::kAll), std::end(SnapActions::kAll));
    // Monitors of 28 x 18 with 8 (small) or 6 (wide) between them and 4 at the sides; a row that
    // does not fit the tile closes up first, then shrinks its monitors in proportion.
    const int n = int(actions.size());
    // Six monitors of 28 with gaps of 6 need 198, so a wide tile shows them in full from a width
    // of 206.
    const double available = bounds.width() - 8;
    double spacing = small ? 8 : 6;
    double previewWidth = std::min(28.0, (available - spacing * (n - 1)) / n);
    // On a tile 170 wide, 162 are available: gaps of 6 would leave monitors of 22, so the gaps
    // drop to 3 and the monitors come out at 24.5. The height follows at 18/28 of the width, here
    // 15.75.
    if (previewWidth < 24) {
        spacing = 3;
        previewWidth = std::min(28.0, (available - spacing * (n - 1)) / n);
    }
    const QSizeF preview(previewWidth, previewWidth * 18.0 / 28.0);
    const double labelHeight = small ? 0 : 10, inner = small ? 0 : 4;
    const double rowWidth = n * preview.width() + (n - 1) * spacing;
    double x = bounds.center().x() - rowWidth / 2;
    const double top = bounds.center().y() - (preview.height() + inner + labelHeight) / 2;
    // The labels of the row share one size: the one the longest label needs.
    QStringList labels;
    for (SnapAction action : actions)
        labels << SnapActions::toString(action);
    // Each label may use its monitor plus one gap, 34 at full size, so neighbouring labels can
    // meet but not overlap.
    const QFont labelFont = TileText::commonFont(labels, TileText::font(8, QFont::DemiBold), preview.width() + spacing, 0.6);
    for (SnapAction action : actions) {
        const QRectF monitor(x, top, preview.width(), preview.height());
        paintPreview(p, monitor, action);
        if (!small)
            TileText::drawLine(p, QRectF(x - spacing / 2, monitor.bottom() + inner, preview.width() + spacing, labelHeight),
                               SnapActions::toString(action), labelFont, t.textSecondary.color(), Qt::AlignCenter);
        // Each area takes half the gap on either side and the full tile height, so neighbours join
        // without a dead strip: monitors at 0 and 34 give -3 to 31 and 31 to 65.
        const QRectF hit(x - spacing / 2, bounds.top(), preview.width() + spacing, bounds.height());
        taps_.add(hit, [this, action] { snap(action); });
        x += preview.width() + spacing;
    }
}
