#pragma once
#include "Notch/NotchEnvironment.h"
#include "Theme/PaintCache.h"
#include "Theme/Spring.h"

#include <QList>
#include <QRectF>
#include <QWidget>

class QFontMetricsF;

// The header band beside the camera housing: the accent dot and title, the page dots with the
// add-page button and the status marks on the left; the round header buttons on the right.
class NotchHeaderView : public QWidget {
    Q_OBJECT
public:
    NotchHeaderView(const NotchEnvironment& env, QWidget* parent = nullptr);

    void setMarks(bool dnd, bool muted);

    // The line about saving after the left group: none, that changes cannot be saved (in which
    // folder, from the environment's save health; why, in its tool tip), or that saving works again.
    enum class SaveNotice { none, failing, recovered };
    void setSaveNotice(SaveNotice notice);

    // Where the left group's pieces lie for the current state (empty rectangles when absent).
    struct LeftLayout {
        QRectF dot;
        QRectF title;
        QString titleText;
        QList<QRectF> pageDots;
        QRectF addPage;
        QRectF dndMark;
        QRectF muteMark;
        QRectF notice;
        QString noticeText; // elided to the notice's width
    };
    // Where the pieces settle (for clicks); while the page changes, the dots drawn are on their
    // way there.
    LeftLayout leftLayout() const { return layoutAt(true); }
    // Whether the page dots are on their way to the page shown (a change of page moves them with
    // a spring).
    bool dotsMoving() const { return dotsSpring_.isRunning(); }

signals:
    // The header buttons: back from the settings page, the add-widget gallery, keep open, settings.
    void backRequested();
    void galleryRequested();
    void togglePinRequested();
    void openSettingsRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // How much wider the current page's dot is than the others, and the least time between two
    // frames of the dots' spring.
    static constexpr double kDotGrowth = 10;
    static constexpr int kDotsFrameMs = 32;
    LeftLayout layoutAt(bool settled) const;
    // `l` with the save notice from `x` on, when there is one and room for it.
    LeftLayout withNotice(LeftLayout l, double x) const;
    static QFont noticeFont();
    // `line` with `folder` in place of its "%1", the folder's middle left out so the whole fits
    // `room` (a pixel spared for the joins); the folder whole where the words around it leave it
    // no room, for the caller to cut the line's end.
    static QString withFolderFitted(const QString& line, const QString& folder, const QFontMetricsF& metrics,
                                    double room);
    // Whether a press at `at` lands on a page dot or the add-page button.
    bool hitsControl(const QPointF& at) const;
    // How much of the current page's look dot `i` has (1 current, 0 other; between while moving).
    double dotWeight(int i, bool settled) const;
    // What a step of the dots' spring paints again.
    QRect dotsArea() const;

    NotchEnvironment env_;
    QWidget* buttons_;
    bool dnd_ = false;
    bool muted_ = false;
    SaveNotice saveNotice_ = SaveNotice::none;
    int shownPage_ = 0;
    int previousPage_ = -1;
    double dotsProgress_ = 1;
    SpringAnimator dotsSpring_;
    // The page dots at rest, drawn once for the page shown and the theme: an opening draws the
    // header twice (its picture, then the header itself).
    PaintCache restingDots_;
    // The accent dot and the title.
    PaintCache title_;
    mutable QString measuredTitle_;
    mutable double titleWidth_ = 0;
};
