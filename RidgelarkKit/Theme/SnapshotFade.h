#pragma once
// Fades a view with many children in or out as one picture: the view is drawn once into a pixmap
// that a plain widget over the same place paints at the animated opacity, so none of the view's
// children paints on the steps between. Fading in, the view stays hidden until the end and is
// shown then; fading out, the view may be deleted at once, the picture stays until it has faded.
// Both are immediate with reduced motion (as `appearance` says; none means full motion).
#include "Theme/Spring.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class SnapshotFade : public QWidget {
    Q_OBJECT
public:
    // `view` must be hidden (explicitly) and have its parent and geometry.
    static SnapshotFade* fadeIn(QWidget* view, double response, double damping, const AppearanceSettings* appearance);
    // `view` is still there; the caller deletes or hides it after the call.
    static SnapshotFade* fadeOut(QWidget* view, double seconds, const AppearanceSettings* appearance);

    double opacity() const { return opacity_; }
    // A picture of `view` and its children as they would show on the panel: only what they paint,
    // on a transparent ground (no window background), also for a view that is hidden.
    static QPixmap picture(QWidget* view);
    // The same picture, drawn into the top left of `canvas` when that is at least as large (in
    // pixels, of the view's pixel ratio, with alpha), so pictures of a few sizes in turn share
    // one pixmap (a fresh one costs a page fault per 4 KiB on first touch); else `canvas` is
    // given back and made anew, as large as the picture and the old canvas together. The row
    // below and the column right of the picture are cleared too: a stretched draw of the part
    // may take a pixel from there. Returns the picture's part of `canvas`, in its pixels.
    static QRect pictureInto(QWidget* view, QPixmap& canvas);
    // Whether pictureInto() draws a picture of `view` into `canvas` as it is.
    static bool fitsInto(const QWidget* view, const QPixmap& canvas);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    SnapshotFade(QWidget* view, const AppearanceSettings* appearance);
    void step(double opacity, bool incoming);

    QPointer<QWidget> view_;
    QPixmap picture_;
    double opacity_ = 0;
    SpringAnimator animator_;
};
