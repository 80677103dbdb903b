#pragma once
#include <QObject>
#include <QPointer>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

// Where the pointer is (global coordinates, y up) and whether a button is held anywhere.
class PointerSource {
public:
    virtual ~PointerSource() = default;
    virtual QPointF location() const = 0;
    virtual bool anyButtonPressed() const = 0;
    // Whether the pointer is known to have left the program's windows for a place `location()`
    // cannot follow it to, so that it is outside them whatever `location()` says.
    virtual bool awayFromOurWindows() const = 0;
    // Whether the pointer is over one of the program's windows, where the platform says so itself
    // and the windows' places are unknown to the program (Qt's Wayland platform: the compositor
    // places the windows and reports the pointer's enter and leave exactly); nullopt elsewhere,
    // where `location()` tells.
    virtual std::optional<bool> overOurWindows() const { return std::nullopt; }
    static PointerSource& system();
};

// Follows the pointer's presence over the program's own windows from their Enter, Leave and motion
// events, as an application-wide event filter. Under XWayland the X server learns where the
// pointer is only while it is over an X window: once it moves on to a Wayland window or the
// desktop, the X pointer position stays at the last point seen. A Leave of one of our windows
// therefore means the pointer is away until the next Enter of, or motion over, one of them.
// XWayland sends that Leave only when the pointer did not move inside the window before it left
// (as of version 22), and nothing else tells an X client of the move. What tells is where the
// pointer was last seen and how it moved there, once nothing has been done over our windows for a
// while (no move to a new place, press, key or wheel) and no menu of ours is open:
// - last seen at the edge of the window it moved over, or heading out of it (its last step,
//   taken twice more, ends outside the window's shape on a screen), and nothing for `kGoneMs`:
//   it went on, away;
// - last seen coming to rest inside (its last step short, `kRestStepPx` at most): it rests there,
//   read from, and is never taken away by time;
// - otherwise (it came in by a jump, or stopped dead from a long step) nothing better can be told,
//   and it counts as away after `kStillMs`.
// Some compositors (GNOME Shell's) hand the X server the pointer's moves but leave its clients
// without most of them: where the server places the pointer in our window elsewhere than last
// seen, that place is taken as a move, and while the server keeps the pointer at such a place it
// rests there; such a server reports the Leave when the pointer goes.
// Crossing events at the place last seen with no Leave before them (the server re-reporting its
// stale position as our windows change size under it) are no sign of the user.
// The server also reports a Leave when the pointer goes off the window's shape but stays over the
// window (onto a part the shape of the opening panel has yet to reach) or goes on to another X
// window; it then knows where the pointer is, and says so when asked: a Leave at which the server
// places the pointer elsewhere than where we last saw it, or after which it reports another place,
// is no departure to a place unknown. Nor is a Leave after which the server has the pointer in the
// window again: the compositor took the pointer off the window and gave it back at one place, and
// Qt, finding the Enter queued behind the Leave, passes on only the Leave.
class PointerPresence : public QObject {
public:
    // Milliseconds of a steady clock.
    using Clock = std::function<qint64()>;
    // Where the display server places the pointer now (global coordinates, as in Qt's events).
    using Locate = std::function<QPointF()>;
    // Whether the display server has the pointer inside the given window of ours now, as its
    // crossing events tell.
    using Within = std::function<bool(const QObject* window)>;
    static constexpr qint64 kStillMs = 5000;
    static constexpr qint64 kGoneMs = 300;
    static constexpr double kRestStepPx = 8;
    // How near the edge of the window a place counts as at the edge.
    static constexpr double kEdgePx = 3;

    // `throughXWayland`: the pointer's place is known only over X windows, and where it was last
    // seen tells whether it went on; without it (Qt's Wayland platform, whose compositor reports
    // every leave to its own clients) only Enter and Leave count. `serverPosition`: the cursor's
    // position by default; `serverWithin`: the X server's answer by default.
    explicit PointerPresence(QObject* parent = nullptr, Clock clock = {}, bool throughXWayland = true,
                             Locate serverPosition = {}, Within serverWithin = {});
    bool away() const;
    // Entered (or moved over, or pressed on) one of our windows and not left since.
    bool over() const { return lastSeen_.has_value() && !away(); }
    // The same pixel.
    static bool samePlace(const QPointF& a, const QPointF& b);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void noteActivity(const QPointF* globalAt);
    // Whether the place last seen lies at the edge of the window it was seen over, or its last
    // step heads out of it.
    bool leavingFromLastPlace() const;
    // Takes a place where the server has the pointer in our window, unreported, as a move there.
    void followServer() const;

    Clock clock_;
    Locate serverPosition_;
    Within serverWithin_;
    bool throughXWayland_ = true;
    bool away_ = false;
    // Where the server kept the pointer when it left our windows for a place it cannot follow.
    QPointF lostAt_;
    // The window last left, and when: under XWayland a window that grows under the pointer is
    // reported left just before its new size reaches us, and not always entered again.
    QPointer<QObject> leftWindow_;
    qint64 leftAt_ = -1;
    // Where the pointer was last seen over our windows, and when the user last did something there.
    // Asking the server may find a move it did not report: these follow it (`followServer`).
    mutable std::optional<QPointF> lastSeen_;
    mutable qint64 lastActivity_ = -1;
    // The window the pointer was last seen over, and the place of the move before the last one
    // over it (none after an Enter, a press or a Leave: the step there is no hand's).
    QPointer<QObject> seenOver_;
    mutable std::optional<QPointF> stepFrom_;
    // The place last seen is one the server showed when asked, not in an event.
    mutable bool askedPlace_ = false;
    // The place last seen is a move's, not an Enter's or a press's.
    bool lastSeenMoved_ = false;
};

// The program's own top-level windows other than the panel: menus, popups and dialogs.
struct AppWindowInfo {
    QString className; // unqualified class name, e.g. "QMenu" or "WidgetGalleryPopover"
    QRectF frame;      // global coordinates
    bool visible = false;
    bool popup = false; // a popup window (menus, drop-down lists of pickers)
    const QWidget* widget = nullptr;
    const QWidget* dialogOf = nullptr; // for a dialog: the window it belongs to (its parent's window)
};

class WindowList {
public:
    virtual ~WindowList() = default;
    virtual std::vector<AppWindowInfo> windows() const = 0;
    static WindowList& application();
};

// On a plain X server, where the pointer is without asking the server (a round trip each time)
// while one of the program's windows has it: the server reports every move over a window to it,
// and a Leave when the pointer goes off its shape. The place of the last Enter, move, press or
// release over one of our windows, inside that window's shape, is then where the pointer is, for
// `kTrustMs`; after that the server is asked, and a pointer resting at that place is trusted
// there for as long again (a grab the window manager takes, for a switch of windows, may move the
// pointer away unreported). Anything after which the server may have moved the pointer unreported
// asks it at once: a Leave, an event outside the window's shape (a move under a held button's
// grab), a drag and drop (the drag holds the pointer), a menu or window of ours shown or hidden.
// As an application-wide event filter; `serverPosition`: the cursor's position by default.
class PointerTrail : public QObject {
public:
    using Clock = std::function<qint64()>;
    using Locate = std::function<QPointF()>;
    static constexpr qint64 kTrustMs = 1000;
    explicit PointerTrail(QObject* parent = nullptr, Locate serverPosition = {}, Clock clock = {});
    // Where the pointer is, in Qt's global coordinates.
    QPointF location() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Locate serverPosition_;
    Clock clock_;
    mutable std::optional<QPointF> over_;
    mutable qint64 seenAt_ = 0;
};
