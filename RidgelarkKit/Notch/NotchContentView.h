#pragma once
#include <memory>
#include <optional>
#include "Notch/ClosedPanelUpkeep.h"
#include "Notch/NotchEnvironment.h"
#include "Notch/NotchHeaderView.h"

#include <QBrush>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWidget>

class NotchHeaderButton;
class ScheduledWork;
class QScrollArea;
class WidgetGridView;

// The root of the panel's view tree: the glass body of the notch and, while expanded, the
// onboarding or the header with the widget grid or the settings page; while collapsed only the
// heads-up display. It is the drop target for files and hosts the add-widget gallery.
class NotchContentView : public QWidget {
    Q_OBJECT
public:
    explicit NotchContentView(const NotchEnvironment& env, QWidget* parent = nullptr);
    ~NotchContentView() override;

    bool dropTargeted() const { return dropTargeted_; }
    bool showGallery() const { return showGallery_; }
    void openGallery();
    void closeGallery();
    // Hands the dropped local files to the shelf; false (refused) when there are none.
    bool handleDrop(const QList<QUrl>& urls);
    // Whether a drag carrying these URLs is accepted: local files only.
    static bool acceptsDrop(const QList<QUrl>& urls);

    // The microphone-mute and Do-Not-Disturb marks of the header.
    void setStatusMarks(bool dnd, bool muted);
    // Where the body's outline lies now and where the panel is heading, in this view's
    // coordinates; the view fills the window, which may be larger while the panel moves.
    // `span` holds every body of the move under way (the body's frame at rest), and the glass is
    // drawn at its size; the window may be larger.
    void setBody(const QRect& body, const QRect& target, const QRect& span = QRect());
    QRect bodyRect() const { return body_.isNull() ? rect() : body_; }
    QRect targetRect() const { return target_.isNull() ? rect() : target_; }
    QRect spanRect() const { return span_.isNull() ? rect() : span_; }
    // Expanding and collapsing come in and go out with the moving body (the panel animates its
    // moves); off, every change shows at once.
    void setTransitionsEnabled(bool on) { transitions_ = on; }
    // How open the body is now: 0 collapsed, 1 expanded, between while it moves.
    double openness() const;
    // While the expanded content comes in or goes out it is drawn as one picture; its widgets
    // are hidden (coming in) or gone (going out) until then.
    bool isInTransition() const { return motion_ != Motion::still; }
    // How long the header says that saving works again, once it shows.
    static constexpr double kSavingAgainShownFor = 8;
    // The longest a motion keeps the web helper from starting (a motion takes well under it).
    static constexpr double kWebHoldLimit = 2;
    // Readies the first opening while the panel stands closed after the start, from
    // kPrepareAfter on, in the upkeep's steps: builds the page it shows, hidden, laid out for the
    // open panel's size `open` (in the window's pixels), and its header, draws the glass and
    // draws both off screen once. A hover, or anything else that opens the panel, ends it; the
    // opening makes what is left.
    void prepareFirstOpening(const QSize& open);
    static constexpr double kPrepareAfter = 1;
    // What the panel keeps between openings (pages, glasses, the motion's picture) and the work it
    // does while closed.
    const ClosedPanelUpkeep& upkeep() const { return *upkeep_; }

    // Views of the current state (for tests and the controller).
    WidgetGridView* gridView() const;
    QWidget* contentView() const { return content_; }
    // The header of the open panel (a closed panel keeps it hidden for the next opening).
    QWidget* headerView() const { return header_ && !header_->isHidden() ? header_ : nullptr; }
    QWidget* hudView() const { return hud_; }
    QWidget* galleryView() const { return gallery_; }
    QList<NotchHeaderButton*> headerButtons() const;

signals:
    void openSettingsRequested();
    void togglePinRequested();
    void filesDropped();
    // A click on the expanded panel outside its controls.
    void closeRequested();
    // A secondary click on the collapsed notch (the status menu where there is no tray).
    void secondaryClicked(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Dropped files are taken as a copy (or a link), never as a move: see FileActions::acceptFilesDrop.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void expandedChanged();
    void takeLayerShot();
    // The glass at the size of spanRect(), drawn when that size or the look changed.
    const QPixmap& glass();
    // The glass of a body of that size (in the window's pixels).
    const QPixmap& glass(const QSize& full);
    void drawDropTarget(QPainter& p, const QRect& body) const;
    void leaveClosed();
    void placeHud();
    bool animates() const;
    int notchHeight() const;
    void rebuildContent();
    void rebuildHeader(bool anew = false);
    void rebuildHud();
    void layoutChildren();
    int shownPage() const;

    NotchEnvironment env_;
    bool dropTargeted_ = false;
    bool showGallery_ = false;
    bool wasPinned_ = false;
    bool dnd_ = false;
    bool muted_ = false;
    // What the header says about saving; that it works again, only for a while once shown.
    void followSaveHealth();
    void showSavingAgainForAWhile();
    NotchHeaderView::SaveNotice saveNotice_ = NotchHeaderView::SaveNotice::none;
    std::unique_ptr<ScheduledWork> savingAgainShown_;
    // What the content shows now, so a rebuild happens only when it changes.
    enum class Shown { nothing, onboarding, settings, grid };
    Shown shown_ = Shown::nothing;
    int shownGridPage_ = -1;

    int glassRevision_ = 0;
    QRect body_;
    QRect target_;
    QRect span_;
    bool transitions_ = false;
    enum class Motion { still, opening, closing };
    Motion motion_ = Motion::still;
    // Every change of motion and of the panel's state passes here: it holds the web helper
    // back while the panel moves and tells the upkeep whether the panel rests closed.
    void setMotion(Motion motion);
    std::shared_ptr<void> webHold_; // no web helper starts while the panel moves
    std::unique_ptr<ScheduledWork> webHoldEnd_;
    void dropLayerShot();
    // The panel stands closed, and its next opening shows a page of the grid.
    bool closedOnGrid() const;
    // Where the header and the content go in a layer of that size.
    QRect headerRect(const QSize& open) const;
    QRect contentRect(const QSize& open) const;
    QScrollArea* buildPage(int page, bool entersOnShow);
    int headerKind() const;
    // A new header, hidden, for a panel of that kind.
    NotchHeaderView* makeHeader(int kind);
    std::unique_ptr<ClosedPanelUpkeep> upkeep_;
    int prepareRun_ = 0; // the last call of prepareFirstOpening, whose steps alone go on
    bool hudLeaving_ = false;
    QWidget* layer_ = nullptr; // the header and the content, the part that comes and goes
    QPointer<QWidget> content_;
    QPointer<QScrollArea> scroll_;
    QPointer<WidgetGridView> grid_;
    QPointer<QWidget> header_;
    int headerKind_ = 0; // what the header was built for: the settings page (1), pinned (2)
    QPointer<QWidget> hud_;
    QPointer<QWidget> gallery_;
    std::optional<QPointF> pressPosition_; // where the last left press began, for telling taps
};
