#pragma once
#include "Theme/PaintCache.h"

#include <QMap>
#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <deque>
#include <functional>
#include <list>
#include <memory>

class QPainter;
class ScheduledWork;
class Scheduler;

// What the panel keeps between its openings so that the next one draws from it, and the work done
// while it stands closed. It keeps the grids of the pages shown, the glass of the last few sizes
// and the memory of the motion's picture. Its work (readying the first opening, the release after
// a minute closed) runs a short step at a time with the event loop between steps. One decision
// stops it: the panel no longer rests closed (setResting(false)), which drops every step left and
// the minute, so an opening waits for the step under way at most.
class ClosedPanelUpkeep {
public:
    // A short piece of work; it returns false when it is not done and comes again at the next step.
    using Step = std::function<bool()>;
    // `nextPage` tells the page the next opening shows: its grid stays through the release.
    // `drawNext` adds the steps that draw off screen what the next opening shows (drawOffScreen).
    // Without a scheduler nothing is run and nothing released. It starts at rest with nothing to
    // let go of: the minute first runs at a rest after the panel was open or moved.
    ClosedPanelUpkeep(Scheduler* scheduler, std::function<int()> nextPage,
                      std::function<void(std::deque<Step>&)> drawNext);
    ~ClosedPanelUpkeep();
    ClosedPanelUpkeep(const ClosedPanelUpkeep&) = delete;
    ClosedPanelUpkeep& operator=(const ClosedPanelUpkeep&) = delete;

    // Whether the panel stands closed and still. Coming to rest starts the minute after which the
    // release begins; leaving rest (an opening, any motion) ends the steps left and the minute.
    void setResting(bool resting);
    bool resting() const { return resting_; }
    // What the next opening shows changed (its page, the settings page): a minute that runs
    // starts anew.
    void restartMinute();

    // Queues `steps` behind those waiting; the first runs `delay` seconds from now when none is
    // due, the others one per kStep. Only while resting: otherwise they are dropped.
    void run(std::deque<Step> steps, double delay = kStep);
    bool hasSteps() const { return !steps_.empty(); }
    // Steps that draw `piece` off screen, a band of about a row of tiles per step: what it draws
    // loads its fonts and fills the kept stores for the opening that shows it.
    static void drawOffScreen(std::deque<Step>& steps, QPointer<QWidget> piece, qreal dpr);

    // The grids of the pages shown (the page's scroll area), kept hidden while another page shows
    // or the panel is closed. keepPage lets go of another kept for the same page; keepPagesBelow
    // lets go of those from `count` on (0: every one).
    QWidget* page(int page) const { return pages_.value(page); }
    void keepPage(int page, QWidget* grid);
    QWidget* takePage(int page);
    void keepPagesBelow(int count);
    int keptPages() const;

    // The glass of a body of that size (in the window's pixels), drawn by `draw` when that size
    // or the key changed; the glasses of the last few sizes stay, the one drawn last first.
    const QPixmap& glass(const QSize& full, qreal dpr, const QByteArray& key, const std::function<void(QPainter&)>& draw);
    bool keepsGlass() const;

    // The picture of the content that comes in or goes out with the panel's motion, drawn into
    // the memory of the last one (pages of other heights share it: it grows to the largest once).
    // `meanwhile` runs after a kept memory too small for `view` went and before the picture is
    // drawn, so what it draws is never held together with both.
    void takePicture(QWidget* view, const std::function<void()>& meanwhile);
    // The picture goes; its memory is kept for the next one.
    void dropPicture();
    const QPixmap& picture() const { return picture_; }
    QRect picturePart() const { return picturePart_; } // in the picture's pixels, at its top left
    bool keepsPicture() const { return !picture_.isNull() || !spare_.isNull(); }

    // How many releases after a minute closed began.
    int releases() const { return releases_; }

    // A panel that has rested closed this long lets go of what its next opening does not draw:
    // the motion's picture memory, the glasses of other sizes, the grids of other pages, the kept
    // stores' entries and the font engines only those left, and the heap's free pages.
    static constexpr double kReleaseAfter = 60;
    // The pause between two steps: the event loop serves a hover between them.
    static constexpr double kStep = 0.004;

private:
    void release();
    void schedule(double delay);
    void runStep();
    void stop();

    Scheduler* scheduler_;
    std::function<int()> nextPage_;
    std::function<void(std::deque<Step>&)> drawNext_;
    bool resting_ = true;
    std::deque<Step> steps_;
    std::unique_ptr<ScheduledWork> stepDue_;
    std::unique_ptr<ScheduledWork> minute_;
    QMap<int, QPointer<QWidget>> pages_;
    std::list<std::pair<QSize, PaintCache>> glasses_;
    static constexpr size_t kGlassSizes = 3;
    QPixmap picture_;
    QRect picturePart_;
    QPixmap spare_;
    int releases_ = 0;
};
