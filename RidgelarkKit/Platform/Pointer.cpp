#include "Platform/Pointer.h"

#include "Platform/ScreenDescriptor.h"
#include "Platform/X11.h"

#include <QApplication>
#include <QCursor>
#include <QWidget>

namespace {

class SystemPointer final : public PointerSource {
public:
    QPointF location() const override { return ScreenCoordinates::pointFromQt(QPointF(QCursor::pos())); }
    bool anyButtonPressed() const override { return X11::anyMouseButtonPressed(); }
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

PointerSource& PointerSource::system()
{
    static SystemPointer pointer;
    return pointer;
}

WindowList& WindowList::application()
{
    static ApplicationWindows windows;
    return windows;
}
