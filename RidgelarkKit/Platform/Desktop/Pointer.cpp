#include "Platform/Desktop/Pointer.h"

#include "Platform/Desktop/ScreenDescriptor.h"
#include "Platform/Desktop/X11.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <memory>

namespace {

class SystemPointer final : public PointerSource {
public:
    QPointF location() const override { return ScreenCoordinates::pointFromQt(QPointF(QCursor::pos())); }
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
        if (!onWayland_ && !X11::throughXWayland())
            return;
        presence_ = new PointerPresence(qApp, {}, !onWayland_);
        qApp->installEventFilter(presence_);
    }

private:
    QPointer<PointerPresence> presence_;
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
            out.push_back({name, ScreenCoordinates::fromQt(QRectF(w->frameGeometry())), w->isVisible(),
                           w->windowType() == Qt::Popup, w});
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

PointerPresence::PointerPresence(QObject* parent, Clock clock, bool throughXWayland, Locate serverPosition)
    : QObject(parent), clock_(clock ? std::move(clock) : steadyClock()),
      serverPosition_(serverPosition ? std::move(serverPosition) : [] { return QPointF(QCursor::pos()); }),
      throughXWayland_(throughXWayland)
{
}

bool PointerPresence::samePlace(const QPointF& a, const QPointF& b)
{
    return a.toPoint() == b.toPoint();
}

bool PointerPresence::away() const
{
    // After a Leave the server keeps the place where it lost the pointer; once it reports another
    // one, it has the pointer over an X window again and its position tells where.
    const bool left = away_ && (!throughXWayland_ || samePlace(serverPosition_(), lostAt_));
    // An open menu of ours holds the pointer: it is not taken away while the user reads it.
    return left || (throughXWayland_ && lastActivity_ >= 0 && clock_() - lastActivity_ >= kStillMs &&
                    !QApplication::activePopupWidget());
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
            if (event->type() == QEvent::MouseButtonPress || away_)
                lastSeen_.reset();
            away_ = false;
            leftWindow_ = nullptr;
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
