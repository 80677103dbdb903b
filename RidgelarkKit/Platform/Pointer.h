#pragma once
#include <QPointF>
#include <QRectF>
#include <QString>
#include <vector>

class QWidget;

// Where the pointer is (global coordinates, y up) and whether a button is held anywhere.
class PointerSource {
public:
    virtual ~PointerSource() = default;
    virtual QPointF location() const = 0;
    virtual bool anyButtonPressed() const = 0;
    static PointerSource& system();
};

// The program's own top-level windows other than the panel: menus, popups and dialogs.
struct AppWindowInfo {
    QString className; // unqualified class name, e.g. "QMenu" or "WidgetGalleryPopover"
    QRectF frame;      // global coordinates
    bool visible = false;
    bool popup = false; // a popup window (menus, drop-down lists of pickers)
    const QWidget* widget = nullptr;
};

class WindowList {
public:
    virtual ~WindowList() = default;
    virtual std::vector<AppWindowInfo> windows() const = 0;
    static WindowList& application();
};
