#include "Notch/NotchPanel.h"

#include "Platform/ScreenDescriptor.h"
#include "Platform/X11.h"

NotchPanel::NotchPanel(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::NoDropShadowWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_X11NetWmWindowTypeDock, false);
    setFocusPolicy(Qt::NoFocus);
    setWindowTitle(QStringLiteral("Ridgelark"));
    resize(200, 32);
}

void NotchPanel::setFrameGlobal(const QRectF& frame)
{
    frameGlobal_ = frame;
    const QRect qt = ScreenCoordinates::toQt(frame).toAlignedRect();
    setGeometry(qt);
}

void NotchPanel::applyWindowHints()
{
    X11::makeStickyAboveSkipTaskbar(this);
}

void NotchPanel::orderFront()
{
    if (!testAttribute(Qt::WA_WState_Created))
        winId();
    applyWindowHints();
    show();
    raise();
}
