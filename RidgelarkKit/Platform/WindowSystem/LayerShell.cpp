#include "Platform/WindowSystem/LayerShell.h"

#include "Platform/Core/Log.h"

#include <QEvent>
#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPlatformSurfaceEvent>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

// Qt's Wayland objects (its display, a window's surface, a screen's output) are reached through
// the platform's native interface, which Qt declares in a private header of its Gui module: a
// build without that header has no layer surface (supported() says so).
#if defined(__has_include)
#if __has_include(<qpa/qplatformnativeinterface.h>)
#include <qpa/qplatformnativeinterface.h>
#define RIDGELARK_LAYER_SHELL 1
#endif
#endif

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <wayland-client.h>

// The protocol names an argument "namespace", which C++ keeps for itself: the generated header
// takes another name for it.
#define namespace surface_namespace
#include "layer-shell-unstable-v1-client.h"
#undef namespace
#include "xdg-shell-client.h"

namespace LayerShell {

Placement placementFor(const QRect& screenQt, const QRect& windowQt)
{
    Placement p;
    p.size = windowQt.size();
    p.marginTop = std::max(0, windowQt.top() - screenQt.top());
    // The compositor centres a surface anchored to neither side at the output's width less the
    // surface's, halved and rounded down.
    const int centredLeft = screenQt.left() + (screenQt.width() - windowQt.width()) / 2;
    if (std::abs(windowQt.left() - centredLeft) > 1) {
        p.anchor |= Anchor::left;
        p.marginLeft = windowQt.left() - screenQt.left();
    }
    return p;
}

QPoint dialogPlaceFor(const QRect& screenQt, const QRect& panelQt, const QSize& size)
{
    const QRect over = panelQt.isValid() ? panelQt : screenQt;
    const auto keep = [](int at, int length, int start, int span) {
        return std::clamp(at, start, std::max(start, start + span - length));
    };
    return QPoint(keep(over.left() + (over.width() - size.width()) / 2, size.width(), screenQt.left(), screenQt.width()),
                  keep(over.top() + (over.height() - size.height()) / 2, size.height(), screenQt.top(), screenQt.height()));
}

namespace {

// The globals found in the registry: their names and versions, 0 where missing.
struct Found {
    uint32_t layerShell = 0, layerShellVersion = 0;
    uint32_t xdgBase = 0, xdgBaseVersion = 0;
    uint32_t seat = 0, seatVersion = 0;
};

void onGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version)
{
    auto* found = static_cast<Found*>(data);
    if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        found->layerShell = name;
        found->layerShellVersion = version;
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        found->xdgBase = name;
        found->xdgBaseVersion = version;
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && found->seat == 0) {
        found->seat = name;
        found->seatVersion = version;
    }
}

void onGlobalRemoved(void*, wl_registry*, uint32_t) {}

const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemoved};

bool& inUseFlag()
{
    static bool on = false;
    return on;
}

#if defined(RIDGELARK_LAYER_SHELL)

constexpr uint32_t kHighestVersion = 4;

// The shell global, bound once over Qt's connection on a queue of its own.
struct Shell {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    zwlr_layer_shell_v1* global = nullptr;
    uint32_t version = 0;
    // For the popups of a layer surface (menus, popovers, tooltips).
    xdg_wm_base* xdg = nullptr;
    // The seat's pointer, followed on the shell's queue for the serial of the last button press:
    // a menu opened by a press grabs the pointer and keys with it.
    wl_seat* seat = nullptr;
    wl_pointer* pointer = nullptr;
    uint32_t pressSerial = 0;
    // Whether the pointer left one of our surfaces since that press: a menu that opens then came
    // from elsewhere (the tray's, at an activation from the status area).
    bool leftSincePress = false;
    // Which of our surfaces the pointer is over, as the compositor last said.
    wl_surface* pointerFocus = nullptr;
    // The seat's keyboard, followed on the same queue: which of our surfaces holds it, as the
    // compositor last said.
    wl_keyboard* keyboard = nullptr;
    wl_surface* keyboardFocus = nullptr;
};

const wl_keyboard_listener kKeyboardListener{
    [](void*, wl_keyboard*, uint32_t, int32_t fd, uint32_t) { ::close(fd); },
    [](void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*) {
        static_cast<Shell*>(data)->keyboardFocus = surface;
    },
    [](void* data, wl_keyboard*, uint32_t, wl_surface*) { static_cast<Shell*>(data)->keyboardFocus = nullptr; },
    [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {},
    [](void*, wl_keyboard*, int32_t, int32_t) {}};

// The pointer's events that count here: the serial of each button press, each enter and leave.
// Bound at version 3 at most: the events of later versions never come.
const wl_pointer_listener kPointerListener = [] {
    wl_pointer_listener l{};
    l.enter = [](void* data, wl_pointer*, uint32_t, wl_surface* surface, wl_fixed_t, wl_fixed_t) {
        static_cast<Shell*>(data)->pointerFocus = surface;
    };
    l.leave = [](void* data, wl_pointer*, uint32_t, wl_surface*) {
        static_cast<Shell*>(data)->leftSincePress = true;
        static_cast<Shell*>(data)->pointerFocus = nullptr;
    };
    l.motion = [](void*, wl_pointer*, uint32_t, wl_fixed_t, wl_fixed_t) {};
    l.button = [](void* data, wl_pointer*, uint32_t serial, uint32_t, uint32_t, uint32_t state) {
        if (state == WL_POINTER_BUTTON_STATE_PRESSED) {
            static_cast<Shell*>(data)->pressSerial = serial;
            static_cast<Shell*>(data)->leftSincePress = false;
        }
    };
    l.axis = [](void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {};
    return l;
}();

const wl_seat_listener kSeatListener{
    [](void* data, wl_seat* seat, uint32_t capabilities) {
        auto* s = static_cast<Shell*>(data);
        if ((capabilities & WL_SEAT_CAPABILITY_POINTER) && !s->pointer) {
            s->pointer = wl_seat_get_pointer(seat);
            wl_pointer_add_listener(s->pointer, &kPointerListener, s);
        } else if (!(capabilities & WL_SEAT_CAPABILITY_POINTER) && s->pointer) {
            if (wl_pointer_get_version(s->pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
                wl_pointer_release(s->pointer);
            else
                wl_pointer_destroy(s->pointer);
            s->pointer = nullptr;
            s->pointerFocus = nullptr;
        }
        if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !s->keyboard) {
            s->keyboard = wl_seat_get_keyboard(seat);
            wl_keyboard_add_listener(s->keyboard, &kKeyboardListener, s);
        } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && s->keyboard) {
            if (wl_keyboard_get_version(s->keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
                wl_keyboard_release(s->keyboard);
            else
                wl_keyboard_destroy(s->keyboard);
            s->keyboard = nullptr;
            s->keyboardFocus = nullptr;
        }
    },
    [](void*, wl_seat*, const char*) {}};

// Runs the shell's own events that came so far (the pointer's): they wait on its queue until
// then, so this runs as the pointer moves over our windows.
void dispatchPending(Shell* s)
{
    if (s)
        wl_display_dispatch_queue_pending(s->display, s->queue);
}

Shell* shell()
{
    static Shell* bound = [] () -> Shell* {
        if (!qGuiApp)
            return nullptr;
        auto* native = QGuiApplication::platformNativeInterface();
        auto* display = native ? static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display")) : nullptr;
        if (!display)
            return nullptr;
        auto* s = new Shell;
        s->display = display;
        s->queue = wl_display_create_queue(display);
        auto* wrapper = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapper), s->queue);
        wl_registry* registry = wl_display_get_registry(wrapper);
        wl_proxy_wrapper_destroy(wrapper);
        Found found;
        wl_registry_add_listener(registry, &kRegistryListener, &found);
        wl_display_roundtrip_queue(display, s->queue);
        if (found.layerShell != 0) {
            s->version = std::min(found.layerShellVersion, kHighestVersion);
            s->global = static_cast<zwlr_layer_shell_v1*>(
                wl_registry_bind(registry, found.layerShell, &zwlr_layer_shell_v1_interface, s->version));
        }
        if (found.xdgBase != 0) {
            // Version 2 at most: the popups are never moved once shown.
            s->xdg = static_cast<xdg_wm_base*>(
                wl_registry_bind(registry, found.xdgBase, &xdg_wm_base_interface, std::min(found.xdgBaseVersion, 2u)));
            static const xdg_wm_base_listener pong{[](void*, xdg_wm_base* base, uint32_t serial) { xdg_wm_base_pong(base, serial); }};
            xdg_wm_base_add_listener(s->xdg, &pong, nullptr);
            // Pings are answered as Qt dispatches its own events.
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(s->xdg), nullptr);
        }
        if (found.seat != 0) {
            // On the shell's queue: the pointer made from it follows on the same queue.
            s->seat = static_cast<wl_seat*>(
                wl_registry_bind(registry, found.seat, &wl_seat_interface, std::min(found.seatVersion, 3u)));
            wl_seat_add_listener(s->seat, &kSeatListener, s);
            wl_display_roundtrip_queue(display, s->queue);
        }
        wl_registry_destroy(registry);
        return s;
    }();
    return bound && bound->global ? bound : nullptr;
}

// The Wayland surface Qt made for `window`, and the output of `screen` (null for none).
wl_surface* waylandSurfaceOf(QWindow* window)
{
    auto* native = QGuiApplication::platformNativeInterface();
    return native && window ? static_cast<wl_surface*>(native->nativeResourceForWindow("surface", window)) : nullptr;
}

wl_output* outputOf(QScreen* screen)
{
    auto* native = QGuiApplication::platformNativeInterface();
    return native && screen ? static_cast<wl_output*>(native->nativeResourceForScreen("output", screen)) : nullptr;
}

// Whether Qt gave `window`'s surface a shell role of its own: Qt names the role objects it made
// among the window's native resources.
bool hasRoleFromQt(QPlatformNativeInterface* native, QWindow* window)
{
    for (const char* role : {"xdg_surface", "xdg_toplevel", "xdg_popup", "wl_shell_surface"})
        if (native->nativeResourceForWindow(role, window))
            return true;
    return false;
}

// Whether Qt leaves a window with Qt::BypassWindowManagerHint without a shell role, as it does
// while kBypassVariable is set. A surface has one role for life: where Qt gives the window one of
// its own after all, asking for the layer role is a protocol error that ends the connection. Qt
// gives the role as it shows the window, after the window's Show event, so it is asked once
// beforehand, with a window of one pixel shown and hidden again before anything is drawn into it
// (a surface without a buffer shows nothing, whatever its role).
bool qtLeavesRoleToUs()
{
    static const bool leaves = [] {
        auto* native = QGuiApplication::platformNativeInterface();
        if (!native)
            return false;
        QWindow probe;
        probe.setFlags(Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint);
        probe.resize(1, 1);
        probe.setVisible(true);
        const bool role = hasRoleFromQt(native, &probe);
        probe.setVisible(false);
        probe.destroy();
        if (role) {
            static const Logger log(QStringLiteral("LayerShell"));
            log.error(QStringLiteral("Qt gives a window a shell role of its own although %1 is set: the panel stays an "
                                     "ordinary window, placed by the compositor")
                          .arg(QString::fromLatin1(kBypassVariable)));
        }
        return !role;
    }();
    return leaves;
}

class Surface;

// The role each of our windows has now: the layer surface, or an xdg surface (a popup's). A popup
// names the layer surface it opens over, and whether it holds a grab.
struct Role {
    zwlr_layer_surface_v1* layer = nullptr;
    xdg_surface* xdg = nullptr;
    QPointer<Surface> panel;
    bool grabbing = false;
};

QHash<const QWindow*, Role>& roles()
{
    static QHash<const QWindow*, Role> all;
    return all;
}

// Waits on the shell's queue until `done` holds (a configure came), a few round trips at most.
template <typename Done>
void awaitConfigure(Shell* s, Done done)
{
    for (int i = 0; i < 20 && !done(); ++i)
        if (wl_display_roundtrip_queue(s->display, s->queue) < 0)
            break;
}

Surface* surfaceOf(const QWidget* window);

// One top-level window given the layer role each time it is shown: the panel, or a dialog of the
// panel, which stands over it.
class Surface : public QObject {
public:
    static constexpr const char* kName = "ridgelark-layer-surface";
    enum class Kind { panel, dialog };

    explicit Surface(QWidget* widget, Kind kind = Kind::panel) : QObject(widget), widget_(widget), kind_(kind)
    {
        setObjectName(QString::fromLatin1(kName));
        widget->installEventFilter(this);
        // The compositor may hand the keyboard to the surface a moment after a popup over it
        // closed: the surface owes it back then.
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            if (owesKeyboard_ && focus && focus == window_)
                handBackKeyboard();
        });
    }
    ~Surface() override { drop(); }

    bool isLayerSurface() const { return layer_ != nullptr; }
    QScreen* screen() const { return screen_; }
    bool isPanel() const { return kind_ == Kind::panel; }

    // Qt places a window without a shell role at the output's corner: its idea of where the
    // window is differs from where the compositor put the surface (the place the program asked
    // for) by a fixed offset, which a point on the screen is moved by.
    QPoint fromScreen(const QPoint& point) const
    {
        return window_ && intended_.isValid() ? point - intended_.topLeft() + window_->geometry().topLeft() : point;
    }

    void setKeyboardWanted(bool wanted)
    {
        // A dialog takes the keyboard for as long as it shows.
        if (kind_ == Kind::dialog)
            return;
        if (wanted != keyboard_) {
            keyboard_ = wanted;
            updateInteractivity();
        }
        if (wanted)
            owesKeyboard_ = afterMenu_ = false;
        else
            handBackKeyboard();
    }

    // A menu that grabs opens over the surface, or one closes. While one is open the surface
    // takes the keyboard: a compositor keeps the keyboard where it was during a popup's grab, and
    // Qt hands the keys the surface gets to the open menu. Asked before the grab starts.
    void setMenuOpen(bool open)
    {
        menus_ = std::max(0, menus_ + (open ? 1 : -1));
        updateInteractivity();
        if (!open) {
            afterMenu_ = true;
            handBackKeyboard();
        }
    }

    // A dialog of the panel comes to stand over it, or goes. Compositors stack the surfaces of one
    // layer differently (sway keeps the older above, KWin the newer): while a dialog is there the
    // panel steps down into the top layer, still above every window, and the dialog in the overlay
    // layer is above it everywhere.
    void setDialogOver(bool over)
    {
        dialogs_ = std::max(0, dialogs_ + (over ? 1 : -1));
        const uint32_t wanted = layer();
        if (!layer_ || wanted == layerAsked_ || shell()->version < ZWLR_LAYER_SURFACE_V1_SET_LAYER_SINCE_VERSION)
            return;
        layerAsked_ = wanted;
        zwlr_layer_surface_v1_set_layer(layer_, wanted);
        wl_surface_commit(surface_);
        wl_display_flush(shell()->display);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_) {
            switch (event->type()) {
            case QEvent::Resize:
            case QEvent::Move:
                // Qt moves a window without a shell role to the output's corner by itself when it
                // shows it: the place that counts is the one the program asked for.
                if (!intended_.isValid() || (event->type() == QEvent::Move && !event->spontaneous()))
                    intended_ = widget_->geometry();
                intended_.setSize(widget_->size());
                // Takes effect with the commit of the next frame Qt draws at the new size.
                if (layer_)
                    place();
                break;
            case QEvent::Show:
                // Sent before the window is shown: the dialog's place comes before its role.
                if (kind_ == Kind::dialog)
                    standOverPanel();
                followWindow();
                break;
            case QEvent::WinIdChange:
                followWindow();
                break;
            default: break;
            }
        } else if (watched == window_) {
            switch (event->type()) {
            // Qt makes the surface anew each time the window is shown, and draws the first frame
            // on the expose that follows: the role comes before it.
            case QEvent::Show:
            case QEvent::Expose:
                giveRole();
                break;
            case QEvent::Hide:
                drop();
                hovered_ = false;
                break;
            case QEvent::Enter: hovered_ = true; break;
            case QEvent::Leave:
                hovered_ = false;
                dispatchPending(shell());
                if (owesKeyboard_)
                    handBackKeyboard();
                break;
            case QEvent::MouseMove:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease: dispatchPending(shell()); break;
            default: break;
            }
        }
        return false;
    }

private:
    // The compositor may have given the surface the keyboard on a click or for a menu (KWin does,
    // whatever the surface asked for), and keeps it there when the surface stops asking. Once
    // neither a text control nor a menu wants it and the pointer has left, the surface goes and
    // comes back at once, where it was: the compositor then hands the keyboard on to the window
    // that had it before. Until then the surface owes the keyboard, and tries again as the
    // pointer leaves, a menu closes, or the keyboard reaches it late. Whether the pointer is over
    // the surface and the keyboard on it is the compositor's word: during a popup's grab Qt may
    // not hear that the pointer left, nor at once where the keyboard went after it. After a menu
    // or popover that grabbed, KWin leaves the keyboard with no surface at all for a while, and
    // then gives it to the surface: keys typed meanwhile went nowhere. So once a menu closed, a
    // keyboard that is on none of ours counts as the surface's too.
    void handBackKeyboard()
    {
        owesKeyboard_ = !keyboard_;
        if (!owesKeyboard_ || !layer_ || menus_ > 0)
            return;
        QTimer::singleShot(0, this, [this] {
            if (!owesKeyboard_ || keyboard_ || menus_ > 0 || !layer_ || !widget_->isVisible() || !holdsKeyboard())
                return;
            owesKeyboard_ = afterMenu_ = false;
            trace(QStringLiteral("Layer surface hands the keyboard back"));
            widget_->hide();
            widget_->show();
        });
    }

    // Whether the compositor, once it has seen what the surface asked for last, still has the
    // keyboard on it with the pointer elsewhere: Qt may not have heard yet that a compositor
    // handed the keyboard on by itself (sway does).
    bool holdsKeyboard() const
    {
        Shell* s = shell();
        if (!s || !s->keyboard || !s->pointer)
            return !hovered_ && QGuiApplication::focusWindow() == window_;
        wl_display_roundtrip_queue(s->display, s->queue);
        if (s->pointerFocus == surface_)
            return false;
        return s->keyboardFocus == surface_ || (afterMenu_ && !s->keyboardFocus);
    }

    uint32_t layer() const
    {
        return dialogs_ > 0 && shell() && shell()->version >= ZWLR_LAYER_SURFACE_V1_SET_LAYER_SINCE_VERSION
                   ? ZWLR_LAYER_SHELL_V1_LAYER_TOP
                   : ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY;
    }

    uint32_t interactivity() const
    {
        return kind_ == Kind::dialog || keyboard_ || menus_ > 0 ? ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE
                                                                : ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE;
    }

    // A dialog goes where the panel is, centred over it (no window manager places it).
    void standOverPanel()
    {
        const Surface* panel = panelSurface();
        QScreen* screen = panel ? panel->intendedScreen() : widget_->screen();
        if (!screen)
            return;
        widget_->move(dialogPlaceFor(screen->geometry(), panel ? panel->intended_ : QRect(), widget_->size()));
    }

    void updateInteractivity()
    {
        const uint32_t wanted = interactivity();
        if (!layer_ || wanted == asked_)
            return;
        asked_ = wanted;
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, wanted);
        wl_surface_commit(surface_);
        wl_display_flush(shell()->display);
    }

    void followWindow()
    {
        QWindow* window = widget_->windowHandle();
        if (window == window_)
            return;
        if (window_)
            window_->removeEventFilter(this);
        window_ = window;
        if (!window)
            return;
        window->installEventFilter(this);
        if (window->isVisible())
            giveRole();
    }

    // The screen the program placed the window on.
    QScreen* intendedScreen() const
    {
        QScreen* screen = intended_.isValid() ? QGuiApplication::screenAt(intended_.center()) : nullptr;
        return screen ? screen : (window_ ? window_->screen() : nullptr);
    }

    void place()
    {
        QScreen* screen = intendedScreen();
        if (screen && screen_ && screen != screen_) {
            // An output is fixed for the life of a layer surface: on another screen the window is
            // shown anew, and its new surface hangs on that screen's output.
            QTimer::singleShot(0, this, [this] {
                if (layer_ && intendedScreen() != screen_ && widget_->isVisible()) {
                    widget_->hide();
                    widget_->show();
                }
            });
            return;
        }
        const Placement p =
            placementFor(screen ? screen->geometry() : QRect(), QRect(intended_.topLeft(), widget_->size()));
        zwlr_layer_surface_v1_set_size(layer_, uint32_t(std::max(1, p.size.width())), uint32_t(std::max(1, p.size.height())));
        zwlr_layer_surface_v1_set_anchor(layer_, p.anchor);
        zwlr_layer_surface_v1_set_margin(layer_, p.marginTop, 0, 0, p.marginLeft);
    }

    void giveRole()
    {
        Shell* s = shell();
        if (!s || !window_)
            return;
        auto* surface = waylandSurfaceOf(window_);
        if (!surface || surface == surface_)
            return;
        drop();
        surface_ = surface;
        screen_ = intendedScreen();
        auto* output = outputOf(screen_);
        layerAsked_ = layer();
        layer_ = zwlr_layer_shell_v1_get_layer_surface(s->global, surface, output, layerAsked_,
                                                        kind_ == Kind::panel ? "ridgelark-panel" : "ridgelark-dialog");
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(layer_), s->queue);
        static const zwlr_layer_surface_v1_listener listener{
            [](void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t) {
                zwlr_layer_surface_v1_ack_configure(layer, serial);
                static_cast<Surface*>(data)->configured_ = true;
            },
            [](void* data, zwlr_layer_surface_v1*) {
                // The compositor took the surface away (its output went): shown again, the
                // window gets a new one.
                auto* self = static_cast<Surface*>(data);
                QTimer::singleShot(0, self, [self] {
                    self->drop();
                    if (self->widget_->isVisible()) {
                        self->widget_->hide();
                        self->widget_->show();
                    }
                });
            }};
        zwlr_layer_surface_v1_add_listener(layer_, &listener, this);
        place();
        // No room is kept for the panel, and it is moved clear of the room bars keep.
        zwlr_layer_surface_v1_set_exclusive_zone(layer_, 0);
        asked_ = interactivity();
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, asked_);
        // The first commit carries no buffer; the compositor's configure must be acknowledged
        // before Qt attaches one.
        configured_ = false;
        wl_surface_commit(surface);
        awaitConfigure(s, [this] { return configured_; });
        roles()[window_] = Role{layer_, nullptr, this, false};
        if (kind_ == Kind::dialog && !over_) {
            over_ = panelSurface();
            if (over_)
                over_->setDialogOver(true);
        }
        // The window's shape is the surface's input region; Qt gives it to the first surface of
        // a window only, so a surface made anew gets it here.
        if (const QRegion shape = window_->mask(); !shape.isEmpty()) {
            window_->setMask(QRegion());
            window_->setMask(shape);
        }
        // Later configures (after a new size) are answered as Qt's own events are dispatched.
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(layer_), nullptr);
        trace(QStringLiteral("%1 on \"%2\" (%3, anchors %4, %5)")
                  .arg(kind_ == Kind::panel ? QStringLiteral("Layer surface") : QStringLiteral("Dialog layer surface"),
                       screen_ ? screen_->name() : QString(),
                       layerAsked_ == ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY ? QStringLiteral("overlay") : QStringLiteral("top"))
                  .arg(QString::number(placementFor(screen_ ? screen_->geometry() : QRect(), intended_).anchor),
                       configured_ ? QStringLiteral("configured") : QStringLiteral("not configured")));
    }

    void drop()
    {
        if (layer_)
            zwlr_layer_surface_v1_destroy(layer_);
        roles().remove(window_);
        layer_ = nullptr;
        surface_ = nullptr;
        if (over_)
            over_->setDialogOver(false);
        over_ = nullptr;
    }

    // For a dialog: the panel's surface, that of the window the dialog belongs to.
    Surface* panelSurface() const
    {
        return surfaceOf(widget_->parentWidget() ? widget_->parentWidget()->window() : nullptr);
    }

    QWidget* widget_;
    Kind kind_;
    QPointer<QWindow> window_;
    QPointer<QScreen> screen_;
    QRect intended_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    bool configured_ = false;
    bool keyboard_ = false;
    int menus_ = 0; // menus open over the surface that grab
    bool owesKeyboard_ = false; // see handBackKeyboard()
    bool afterMenu_ = false;    // a menu that grabbed closed since the keyboard was last handed back
    int dialogs_ = 0; // dialogs that stand over the panel's surface
    uint32_t layerAsked_ = ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY;
    QPointer<Surface> over_; // for a dialog: the panel's surface it stands over
    uint32_t asked_ = ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE;
    bool hovered_ = false;
};


// A transparent layer surface over the whole output, below the panel and its popups and above
// every window, while a menu opened from outside our windows shows (the tray's, at an activation
// from the status area): no press on our windows came before it to grab the pointer and keys
// with. It takes the keyboard, whose keys Qt hands to the open menu, and a press on it, anywhere
// outside the menu, closes the menu as a click outside a grabbing one does. Gone with the menu,
// it gives the keyboard back to the window that had it.
class Catcher : public QWidget {
public:
    Catcher() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_NoSystemBackground);
    }
    ~Catcher() override { drop(); }

    void cover(QScreen* screen)
    {
        screen_ = screen ? screen : QGuiApplication::primaryScreen();
        if (screen_)
            setGeometry(screen_->geometry());
        show();
    }

protected:
    // The widget hears of its showing before its window is shown: the window's own Show, when
    // its surface is new and nothing is drawn yet, gives the role.
    void showEvent(QShowEvent*) override
    {
        if (QWindow* window = windowHandle(); window && window != window_) {
            window_ = window;
            window->installEventFilter(this);
        }
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != window_)
            return false;
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Expose: giveRole(); break;
        case QEvent::Hide: drop(); break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // A press outside the menu: every open menu closes, and the press goes nowhere else.
            for (int i = 0; i < 16; ++i) {
                QWidget* popup = QApplication::activePopupWidget();
                if (!popup)
                    break;
                popup->close();
            }
            hide();
            return true;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel: return true;
        default: break;
        }
        return false;
    }

private:
    void giveRole()
    {
        Shell* s = shell();
        if (!s || !window_)
            return;
        auto* surface = waylandSurfaceOf(window_);
        if (!surface || surface == surface_)
            return;
        drop();
        surface_ = surface;
        auto* output = outputOf(screen_);
        layer_ = zwlr_layer_shell_v1_get_layer_surface(s->global, surface, output, ZWLR_LAYER_SHELL_V1_LAYER_TOP,
                                                        "ridgelark-menu-catcher");
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(layer_), s->queue);
        static const zwlr_layer_surface_v1_listener listener{
            [](void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t, uint32_t) {
                zwlr_layer_surface_v1_ack_configure(layer, serial);
                static_cast<Catcher*>(data)->configured_ = true;
            },
            [](void* data, zwlr_layer_surface_v1*) {
                auto* self = static_cast<Catcher*>(data);
                QTimer::singleShot(0, self, [self] { self->hide(); });
            }};
        zwlr_layer_surface_v1_add_listener(layer_, &listener, this);
        zwlr_layer_surface_v1_set_anchor(layer_, Anchor::top | Anchor::bottom | Anchor::left | Anchor::right);
        zwlr_layer_surface_v1_set_size(layer_, 0, 0);
        // Over the room bars keep, too.
        zwlr_layer_surface_v1_set_exclusive_zone(layer_, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
        configured_ = false;
        wl_surface_commit(surface);
        awaitConfigure(s, [this] { return configured_; });
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(layer_), nullptr);
        trace(QStringLiteral("Menu catcher shown"));
    }

    void drop()
    {
        if (layer_)
            zwlr_layer_surface_v1_destroy(layer_);
        layer_ = nullptr;
        surface_ = nullptr;
    }

    QPointer<QWindow> window_;
    QPointer<QScreen> screen_;
    wl_surface* surface_ = nullptr;
    zwlr_layer_surface_v1* layer_ = nullptr;
    bool configured_ = false;
};

Catcher* catcher()
{
    static QPointer<Catcher> one;
    if (!one)
        one = new Catcher;
    return one;
}

// A window of ours that opens over the panel (a menu, a popover, a tooltip, a tile's tool window)
// as an xdg popup of the layer surface, or of the popup it opened from, at the place Qt gave it
// next to its parent. The compositor neither moves it nor keeps it on screen: it goes where the
// program put it, as on X11. A menu or popover (Qt's popup windows) grabs the pointer and keys
// with the serial of the last press, as on X11 a popup grabs them: the keys reach it, and a click
// outside our windows closes it. One that opens with no press on our windows before it (the
// pointer left them since, or never pressed on them) has the catcher do the same.
class PopupSurface : public QObject {
public:
    explicit PopupSurface(QWindow* window) : QObject(window), window_(window) { window->installEventFilter(this); }
    ~PopupSurface() override { drop(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Expose: giveRole(); break;
        case QEvent::Hide: drop(); break;
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::Leave: dispatchPending(shell()); break;
        default: break;
        }
        return false;
    }

private:
    // The window it opens from that has a role: its transient parent's chain, else the one that
    // has the keyboard, else the panel.
    const QWindow* parentWithRole() const
    {
        for (const QWindow* w = window_->transientParent(); w; w = w->transientParent())
            if (roles().contains(w) && w != window_)
                return w;
        // One opened from no window of ours (a text field's completions) goes over the layer
        // surface that has the keyboard (a dialog's, while it shows), else over the panel.
        if (const QWindow* focus = QGuiApplication::focusWindow(); focus && focus != window_ && roles().value(focus).layer)
            return focus;
        for (auto it = roles().cbegin(); it != roles().cend(); ++it)
            if (it.value().layer && it.value().panel && it.value().panel->isPanel())
                return it.key();
        return nullptr;
    }

    void giveRole()
    {
        Shell* s = shell();
        if (!s || !s->xdg)
            return;
        auto* surface = waylandSurfaceOf(window_);
        if (!surface || surface == surface_)
            return;
        const QWindow* parent = parentWithRole();
        if (!parent)
            return;
        drop();
        surface_ = surface;
        const Role parentRole = roles().value(parent);
        // Where Qt put the window, from the parent's corner. The anchor point must lie on the
        // parent: what lies beyond it goes into the offset.
        const QPoint at = window_->geometry().topLeft() - parent->geometry().topLeft();
        const QPoint anchor(std::clamp(at.x(), 0, std::max(0, parent->width() - 1)),
                            std::clamp(at.y(), 0, std::max(0, parent->height() - 1)));
        xdg_ = xdg_wm_base_get_xdg_surface(s->xdg, surface);
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(xdg_), s->queue);
        static const xdg_surface_listener surfaceListener{[](void* data, xdg_surface* xdg, uint32_t serial) {
            xdg_surface_ack_configure(xdg, serial);
            static_cast<PopupSurface*>(data)->configured_ = true;
        }};
        xdg_surface_add_listener(xdg_, &surfaceListener, this);
        xdg_positioner* positioner = xdg_wm_base_create_positioner(s->xdg);
        xdg_positioner_set_size(positioner, std::max(1, window_->width()), std::max(1, window_->height()));
        xdg_positioner_set_anchor_rect(positioner, anchor.x(), anchor.y(), 1, 1);
        xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
        xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
        xdg_positioner_set_offset(positioner, at.x() - anchor.x(), at.y() - anchor.y());
        xdg_positioner_set_constraint_adjustment(positioner, XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_NONE);
        // A grab is taken over the layer surface or a popup that holds one: the press that opened
        // the window is the last the shell's pointer saw (a round trip brings its events in).
        // A dialog has the keyboard throughout, and Qt hands its keys to the popup open over it: a
        // grab there would only outlast the dialog, and keep the keyboard from going back when
        // it closes.
        Surface* panel = parentRole.panel;
        bool grab = window_->type() == Qt::Popup && s->seat && panel && panel->isPanel() &&
                    (parentRole.layer || parentRole.grabbing);
        if (grab) {
            wl_display_roundtrip_queue(s->display, s->queue);
            const bool fromOutside = s->pressSerial == 0 || (parentRole.layer && s->leftSincePress);
            if (fromOutside) {
                catcher_ = catcher();
                catcher_->cover(panel->screen());
            }
            grab = !fromOutside;
        }
        // The layer surface asks for the keyboard first: the compositor keeps the keyboard where
        // it is once the grab runs.
        if (grab) {
            panel_ = panel;
            panel->setMenuOpen(true);
        }
        popup_ = xdg_surface_get_popup(xdg_, parentRole.layer ? nullptr : parentRole.xdg, positioner);
        xdg_positioner_destroy(positioner);
        if (parentRole.layer)
            zwlr_layer_surface_v1_get_popup(parentRole.layer, popup_);
        if (grab)
            xdg_popup_grab(popup_, s->seat, s->pressSerial);
        static const xdg_popup_listener popupListener{
            [](void*, xdg_popup*, int32_t, int32_t, int32_t, int32_t) {},
            [](void* data, xdg_popup*) {
                // The compositor closed the popup: the window goes as if it had been closed.
                auto* self = static_cast<PopupSurface*>(data);
                QTimer::singleShot(0, self, [self] {
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->windowHandle() == self->window_) {
                            w->hide();
                            return;
                        }
                    self->window_->hide();
                });
            },
            nullptr};
        xdg_popup_add_listener(popup_, &popupListener, this);
        configured_ = false;
        wl_surface_commit(surface);
        awaitConfigure(s, [this] { return configured_; });
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(xdg_), nullptr);
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(popup_), nullptr);
        roles()[window_] = Role{nullptr, xdg_, panel, grab};
        if (window_->type() == Qt::Popup)
            trace(QStringLiteral("Layer popup shown (%1)")
                      .arg(grab ? QStringLiteral("grabs") : catcher_ ? QStringLiteral("catcher") : QStringLiteral("no grab")));
    }

    void drop()
    {
        if (popup_)
            xdg_popup_destroy(popup_);
        if (xdg_)
            xdg_surface_destroy(xdg_);
        roles().remove(window_);
        popup_ = nullptr;
        xdg_ = nullptr;
        surface_ = nullptr;
        if (panel_)
            panel_->setMenuOpen(false);
        panel_ = nullptr;
        if (catcher_)
            catcher_->hide();
        catcher_ = nullptr;
    }

    QWindow* window_;
    QPointer<Surface> panel_; // the layer surface that takes the keyboard while this grabs
    QPointer<Catcher> catcher_; // shown while this is open, where it does not grab
    wl_surface* surface_ = nullptr;
    xdg_surface* xdg_ = nullptr;
    xdg_popup* popup_ = nullptr;
    bool configured_ = false;
};

// Gives every window of ours that opens over the panel the popup role: marked before Qt shows it
// so that Qt gives it no role of its own.
class PopupWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::PlatformSurface || !watched->isWindowType() ||
            static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType() != QPlatformSurfaceEvent::SurfaceCreated)
            return false;
        auto* window = static_cast<QWindow*>(watched);
        const Qt::WindowType type = window->type();
        if ((type != Qt::Popup && type != Qt::ToolTip && type != Qt::Tool) ||
            window->flags().testFlag(Qt::BypassWindowManagerHint))
            return false;
        window->setFlags(window->flags() | Qt::BypassWindowManagerHint);
        new PopupSurface(window);
        return false;
    }
};

Surface* surfaceOf(const QWidget* window)
{
    return window ? window->findChild<Surface*>(QString::fromLatin1(Surface::kName), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

#endif // RIDGELARK_LAYER_SHELL

} // namespace

bool supported()
{
#if defined(RIDGELARK_LAYER_SHELL)
    return true;
#else
    return false;
#endif
}

bool offeredAt(const QByteArray& waylandDisplay)
{
    wl_display* display = wl_display_connect(waylandDisplay.isEmpty() ? nullptr : waylandDisplay.constData());
    if (!display)
        return false;
    wl_registry* registry = wl_display_get_registry(display);
    Found found;
    wl_registry_add_listener(registry, &kRegistryListener, &found);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    return found.layerShell != 0;
}

bool inUse()
{
    return inUseFlag();
}

void setInUse(bool on)
{
    inUseFlag() = on;
}

void attach(QWidget* panel)
{
#if defined(RIDGELARK_LAYER_SHELL)
    if (!inUse() || !panel || surfaceOf(panel))
        return;
    if (!qtLeavesRoleToUs()) {
        setInUse(false);
        return;
    }
    panel->setWindowFlag(Qt::BypassWindowManagerHint, true);
    new Surface(panel);
    static QPointer<PopupWatcher> popups;
    if (!popups && qApp) {
        popups = new PopupWatcher(qApp);
        qApp->installEventFilter(popups);
    }
#else
    Q_UNUSED(panel);
#endif
}

QPoint fromScreen(const QPoint& point)
{
#if defined(RIDGELARK_LAYER_SHELL)
    for (auto it = roles().cbegin(); it != roles().cend(); ++it)
        if (it.value().layer && it.value().panel && it.value().panel->isPanel())
            return it.value().panel->fromScreen(point);
#endif
    return point;
}

void attachDialog(QWidget* dialog)
{
#if defined(RIDGELARK_LAYER_SHELL)
    if (!inUse() || !dialog || surfaceOf(dialog))
        return;
    dialog->setWindowFlag(Qt::BypassWindowManagerHint, true);
    new Surface(dialog, Surface::Kind::dialog);
#else
    Q_UNUSED(dialog);
#endif
}

bool setKeyboardWanted(QWidget* window, bool wanted)
{
#if defined(RIDGELARK_LAYER_SHELL)
    Surface* s = surfaceOf(window);
    if (!s || !s->isLayerSurface())
        return false;
    s->setKeyboardWanted(wanted);
    return true;
#else
    Q_UNUSED(window);
    Q_UNUSED(wanted);
    return false;
#endif
}

} // namespace LayerShell
