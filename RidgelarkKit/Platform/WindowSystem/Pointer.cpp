#include "Platform/WindowSystem/Pointer.h"

#include "Platform/WindowSystem/ScreenDescriptor.h"
#include "Platform/WindowSystem/X11.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QLineF>
#include <QRegion>
#include <QScreen>
#include <QWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace {

class SystemPointer final : public PointerSource {
public:
    QPointF location() const override
    {
        return ScreenCoordinates::pointFromQt(trail_ ? trail_->location() : QPointF(QCursor::pos()));
    }
    bool anyButtonPressed() const override { return X11::anyMouseButtonPressed(); }
    bool awayFromOurWindows() const override { return presence_ && presence_->away(); }
    std::optional<bool> overOurWindows() const override
    {
        if (!presence_ || !onWayland_)
            return std::nullopt;
        return presence_->over();
    }

    // Only XWayland loses the pointer's position: a plain X server reports it wherever it is. On
    // Qt's Wayland platform the program does not know where its windows are, only when the
    // pointer enters and leaves them.
    void followPresenceWhereNeeded()
    {
        if (presence_ || !qApp)
            return;
        onWayland_ = onQtWaylandPlatform();
        if (!onWayland_ && !X11::throughXWayland()) {
            if (!trail_) {
                trail_ = new PointerTrail(qApp);
                qApp->installEventFilter(trail_);
            }
            return;
        }
        presence_ = new PointerPresence(qApp, {}, !onWayland_);
        qApp->installEventFilter(presence_);
    }

private:
    QPointer<PointerPresence> presence_;
    QPointer<PointerTrail> trail_;
    bool onWayland_ = false;
};

class ApplicationWindows final : public WindowList {
public:
    std::vector<AppWindowInfo> windows() const override
    {
        std::vector<AppWindowInfo> out;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            QString name = QString::fromLatin1(w->metaObject()->className());
            const int sep = name.lastIndexOf(QLatin1String("::"));
            if (sep >= 0)
                name = name.mid(sep + 2);
            const QWidget* owner = w->windowType() == Qt::Dialog && w->parentWidget() ? w->parentWidget()->window() : nullptr;
            out.push_back({name, ScreenCoordinates::fromQt(QRectF(w->frameGeometry())), w->isVisible(),
                           w->windowType() == Qt::Popup, w, owner});
        }
        return out;
    }
};

} // namespace

namespace {
constexpr qint64 kGrowLeaveMs = 50;

PointerPresence::Clock steadyClock()
{
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return [timer] { return timer->elapsed(); };
}
} // namespace

PointerPresence::PointerPresence(QObject* parent, Clock clock, bool throughXWayland, Locate serverPosition,
                                 Within serverWithin)
    : QObject(parent), clock_(clock ? std::move(clock) : steadyClock()),
      serverPosition_(serverPosition ? std::move(serverPosition) : [] { return QPointF(QCursor::pos()); }),
      serverWithin_(serverWithin ? std::move(serverWithin)
                                 : [](const QObject* window) {
                                       const auto* w = qobject_cast<const QWindow*>(window);
                                       return w && w->handle() && X11::pointerWithin(uint32_t(w->winId()));
                                   }),
      throughXWayland_(throughXWayland)
{
}

bool PointerPresence::samePlace(const QPointF& a, const QPointF& b)
{
    return a.toPoint() == b.toPoint();
}

bool PointerPresence::leavingFromLastPlace() const
{
    const auto* window = qobject_cast<const QWindow*>(seenOver_.data());
    if (!window || !lastSeen_)
        return false;
    // The window's shape in global coordinates: where the compositor gives it the pointer.
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    const QRegion shape = window->mask().isEmpty() ? QRegion(QRect(origin, window->size()))
                                                    : window->mask().translated(origin);
    const QPointF at = *lastSeen_;
    // A place the pointer can go on to: off the window's shape, on a screen.
    const auto outside = [&shape](const QPointF& p) {
        return !shape.contains(p.toPoint()) && QGuiApplication::screenAt(p.toPoint()) != nullptr;
    };
    // Only a place a move led to tells: an Enter's may be the first the pointer touched (GNOME
    // Shell hands XWayland's clients the Enter and hardly a move after it), and a step between two
    // answers of the server spans however long the pointer moved between them.
    if (!shape.contains(at.toPoint()) || !stepFrom_ || askedPlace_)
        return false;
    for (const QPointF& d : {QPointF(kEdgePx, 0), QPointF(-kEdgePx, 0), QPointF(0, kEdgePx), QPointF(0, -kEdgePx)})
        if (outside(at + d))
            return true;
    // The same step taken twice more: a hand leaving does not stop dead at the edge.
    const QPointF step = at - *stepFrom_;
    return outside(at + 2 * step);
}

void PointerPresence::followServer() const
{
    if (!throughXWayland_ || away_ || !lastSeen_ || !seenOver_)
        return;
    const QPointF at = serverPosition_();
    if (samePlace(at, *lastSeen_) || !serverWithin_(seenOver_))
        return;
    stepFrom_ = *lastSeen_;
    lastSeen_ = at;
    lastActivity_ = clock_();
    askedPlace_ = true;
}

bool PointerPresence::away() const
{
    followServer();
    // After a Leave the server keeps the place where it lost the pointer; once it reports another
    // one, it has the pointer over an X window again and its position tells where. A Leave that
    // the server followed with an Enter of the same window at once took the pointer nowhere.
    const bool left = away_ && (!throughXWayland_ || (samePlace(serverPosition_(), lostAt_) &&
                                                      !(leftWindow_ && serverWithin_(leftWindow_))));
    if (left)
        return true;
    // An open menu of ours holds the pointer: it is not taken away while the user reads it.
    if (!throughXWayland_ || lastActivity_ < 0 || QApplication::activePopupWidget())
        return false;
    const qint64 quiet = clock_() - lastActivity_;
    if (quiet >= kGoneMs && leavingFromLastPlace())
        return true;
    // Come to rest inside: read from, for as long as it rests.
    const bool resting = (stepFrom_ && lastSeen_ && QLineF(*stepFrom_, *lastSeen_).length() <= kRestStepPx) ||
                         askedPlace_;
    return !resting && quiet >= kStillMs;
}

void PointerPresence::noteActivity(const QPointF* globalAt)
{
    if (globalAt) {
        if (lastSeen_ && samePlace(*lastSeen_, *globalAt))
            return;
        lastSeen_ = *globalAt;
    }
    lastActivity_ = clock_();
}

bool PointerPresence::eventFilter(QObject* watched, QEvent* event)
{
    // Only the top-level windows' own events: a widget's Leave may mean a move onto its neighbour.
    if (watched->isWindowType()) {
        switch (event->type()) {
        case QEvent::Leave:
            if (throughXWayland_) {
                // The server places the pointer somewhere else than where it last showed it to us:
                // it still follows the pointer, over a part of our window outside the window's
                // shape (one the growing panel has yet to cover) or over another X window. That
                // place is live, and where it lies decides.
                const QPointF at = serverPosition_();
                if (lastSeen_ && !samePlace(at, *lastSeen_)) {
                    noteActivity(&at);
                    seenOver_ = nullptr;
                    stepFrom_.reset();
                    askedPlace_ = false;
                    break;
                }
                lostAt_ = at;
            }
            away_ = true;
            leftWindow_ = watched;
            leftAt_ = clock_();
            break;
        case QEvent::Resize:
            // A Leave that the window's own new size follows at once was the compositor taking
            // the pointer off the window while it grew, not the pointer going anywhere.
            if (away_ && watched == leftWindow_ && leftAt_ >= 0 && clock_() - leftAt_ <= kGrowLeaveMs)
                away_ = false;
            break;
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress: {
            const QPointF at = event->type() == QEvent::Enter ? static_cast<QEnterEvent*>(event)->globalPosition()
                                                              : static_cast<QMouseEvent*>(event)->globalPosition();
            // A press is the user's at any place, and so is a return after a Leave.
            const bool fresh = event->type() == QEvent::MouseButtonPress || away_;
            // A hand's step: from one move over the window to the next. Coming in elsewhere (a
            // return, a jump, another window) starts anew; crossings at the same place change
            // nothing of how the pointer came there. From one move to the next only: the place of
            // an Enter may lie a long way back on the pointer's path (GNOME Shell hands XWayland's
            // clients the Enter where the pointer came in and few of the moves after it).
            const bool handStep = event->type() == QEvent::MouseMove && !away_ && lastSeen_ && lastSeenMoved_ &&
                                  watched == seenOver_;
            if (!lastSeen_ || !samePlace(*lastSeen_, at)) {
                askedPlace_ = false;
                if (handStep)
                    stepFrom_ = *lastSeen_;
                else
                    stepFrom_.reset();
                lastSeenMoved_ = event->type() == QEvent::MouseMove;
            } else if (handStep && askedPlace_) {
                // The move to the place the server showed when asked, read after the asking (a
                // busy panel takes its events late, and a hand gliding out has left by then): the
                // place is a move's, reached by a step from the move seen before it.
                askedPlace_ = false;
            }
            if (fresh)
                lastSeen_.reset();
            away_ = false;
            leftWindow_ = nullptr;
            seenOver_ = watched;
            noteActivity(&at);
            break;
        }
        case QEvent::KeyPress:
        case QEvent::Wheel: noteActivity(nullptr); break;
        default: break;
        }
    }
    return false;
}

PointerTrail::PointerTrail(QObject* parent, Locate serverPosition, Clock clock)
    : QObject(parent),
      serverPosition_(serverPosition ? std::move(serverPosition) : [] { return QPointF(QCursor::pos()); }),
      clock_(clock ? std::move(clock) : steadyClock())
{
}

QPointF PointerTrail::location() const
{
    if (over_ && clock_() - seenAt_ <= kTrustMs)
        return *over_;
    const QPointF at = serverPosition_();
    // Resting where it was last seen: trusted there again.
    if (over_ && PointerPresence::samePlace(at, *over_))
        seenAt_ = clock_();
    else
        over_.reset();
    return at;
}

bool PointerTrail::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        over_.reset();
        break;
    case QEvent::Show:
    case QEvent::Hide:
        // A window of ours (a menu, a popover) coming or going: the pointer may go over it, or
        // be let go by its grab, with no crossing reported to us.
        if (watched->isWindowType() || (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()))
            over_.reset();
        break;
    default: break;
    }
    // The windows' own events only: a widget's Enter and Leave are moves inside its window.
    const auto* window = qobject_cast<const QWindow*>(watched);
    if (!window)
        return false;
    switch (event->type()) {
    case QEvent::Leave: over_.reset(); break;
    case QEvent::Enter:
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
        const QPointF at = event->type() == QEvent::Enter ? static_cast<QEnterEvent*>(event)->globalPosition()
                                                          : static_cast<QMouseEvent*>(event)->globalPosition();
        const QPoint origin = window->mapToGlobal(QPoint(0, 0));
        const QRegion shape = window->mask().isEmpty() ? QRegion(QRect(origin, window->size()))
                                                        : window->mask().translated(origin);
        if (window->isVisible() && shape.contains(at.toPoint())) {
            over_ = at;
            seenAt_ = clock_();
        } else {
            over_.reset();
        }
        break;
    }
    default: break;
    }
    return false;
}

PointerSource& PointerSource::system()
{
    static SystemPointer pointer;
    pointer.followPresenceWhereNeeded();
    return pointer;
}

WindowList& WindowList::application()
{
    static ApplicationWindows windows;
    return windows;
}
