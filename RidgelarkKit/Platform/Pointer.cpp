#include "Platform/Pointer.h"

#include "Platform/ScreenDescriptor.h"
#include "Platform/X11.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QWidget>

namespace {

class SystemPointer final : public PointerSource {
public:
    QPointF location() const override { return ScreenCoordinates::pointFromQt(QPointF(QCursor::pos())); }
    bool anyButtonPressed() const override { return X11::anyMouseButtonPressed(); }
    bool awayFromOurWindows() const override { return presence_ && presence_->away(); }

    // Only XWayland loses the pointer's position: a plain X server reports it wherever it is.
    void followPresenceWhereNeeded()
    {
        if (presence_ || !qApp || !X11::throughXWayland())
            return;
        presence_ = new PointerPresence(qApp);
        qApp->installEventFilter(presence_);
    }

private:
    QPointer<PointerPresence> presence_;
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
} // namespace

bool PointerPresence::eventFilter(QObject* watched, QEvent* event)
{
    // Only the top-level windows' own events: a widget's Leave may mean a move onto its neighbour.
    if (watched->isWindowType()) {
        switch (event->type()) {
        case QEvent::Leave:
            away_ = true;
            leftWindow_ = watched;
            left_.start();
            break;
        case QEvent::Resize:
            // A Leave that the window's own new size follows at once was the compositor taking
            // the pointer off the window while it grew, not the pointer going anywhere.
            if (away_ && watched == leftWindow_ && left_.isValid() && left_.elapsed() <= kGrowLeaveMs)
                away_ = false;
            break;
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
            away_ = false;
            leftWindow_ = nullptr;
            break;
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
