#include "Notch/ClosedPanelUpkeep.h"

#include "Platform/Process/MemoryRelease.h"
#include "Platform/Time/Scheduler.h"
#include "Theme/SnapshotFade.h"

#include <QImage>
#include <algorithm>
#include <utility>

ClosedPanelUpkeep::ClosedPanelUpkeep(Scheduler* scheduler, std::function<int()> nextPage,
                                     std::function<void(std::deque<Step>&)> drawNext)
    : scheduler_(scheduler), nextPage_(std::move(nextPage)), drawNext_(std::move(drawNext))
{
}

ClosedPanelUpkeep::~ClosedPanelUpkeep() = default;

void ClosedPanelUpkeep::setResting(bool resting)
{
    if (resting == resting_)
        return;
    resting_ = resting;
    stop();
    if (resting_ && scheduler_)
        minute_ = scheduler_->after(kReleaseAfter, [this] { release(); });
}

void ClosedPanelUpkeep::restartMinute()
{
    if (minute_ && scheduler_)
        minute_ = scheduler_->after(kReleaseAfter, [this] { release(); });
}

void ClosedPanelUpkeep::stop()
{
    // The panel moves: whatever is left waits for the next rest, and the minute starts anew then.
    steps_.clear();
    stepDue_.reset();
    minute_.reset();
}

void ClosedPanelUpkeep::run(std::deque<Step> steps, double delay)
{
    if (!resting_ || !scheduler_)
        return;
    for (Step& s : steps)
        steps_.push_back(std::move(s));
    if (!stepDue_ && !steps_.empty())
        schedule(delay);
}

void ClosedPanelUpkeep::schedule(double delay)
{
    stepDue_ = scheduler_->after(delay, [this] { runStep(); });
}

void ClosedPanelUpkeep::runStep()
{
    stepDue_.reset();
    if (!resting_ || steps_.empty())
        return;
    // A step may queue more behind it: it is taken off before it runs.
    Step next = std::move(steps_.front());
    steps_.pop_front();
    if (!next())
        steps_.push_front(std::move(next));
    if (!steps_.empty() && !stepDue_)
        schedule(kStep);
}

void ClosedPanelUpkeep::release()
{
    minute_.reset();
    ++releases_;
    // What the next opening draws stays: its window (the panel's), its glass, its page, the
    // stores' entries and font engines that page uses. What goes is what only other pages and
    // sizes drew from: at once the motion's picture memory (made again at the next opening in
    // well under a millisecond) and the glasses of other sizes; then, a step each, the grids of
    // the other pages. The stores' entries are set aside, not emptied, and the next opening's
    // header and page are drawn off screen, taking back those they use; only then do the
    // entries nobody took back go, a store a step, then the font engines nothing holds, then
    // the heap's free pages.
    spare_ = QPixmap();
    while (glasses_.size() > 1)
        glasses_.pop_back();
    std::deque<Step> steps;
    for (auto it = pages_.cbegin(); it != pages_.cend(); ++it) {
        steps.push_back([this, page = it.key()] {
            if (page != nextPage_())
                if (const QPointer<QWidget> gone = pages_.take(page))
                    gone->deleteLater();
            return true;
        });
    }
    MemoryRelease::ageKept();
    if (drawNext_)
        drawNext_(steps);
    steps.push_back([store = 0]() mutable { return !MemoryRelease::forgetAged(store++); });
    steps.push_back([] {
        MemoryRelease::forgetFonts();
        return true;
    });
    steps.push_back([] {
        MemoryRelease::returnFreePages();
        return true;
    });
    run(std::move(steps));
}

void ClosedPanelUpkeep::drawOffScreen(std::deque<Step>& steps, QPointer<QWidget> piece, qreal dpr)
{
    if (!piece || piece->size().isEmpty())
        return;
    static constexpr int band = 96;
    for (int top = 0; top < piece->height(); top += band) {
        steps.push_back([piece, top, dpr] {
            if (!piece)
                return true;
            const QRect area(0, top, piece->width(), std::min(band, piece->height() - top));
            if (area.isEmpty())
                return true;
            QImage scratch((QSizeF(area.size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
            scratch.setDevicePixelRatio(dpr);
            scratch.fill(Qt::transparent);
            piece->render(&scratch, QPoint(), QRegion(area), QWidget::DrawChildren);
            return true;
        });
    }
}

void ClosedPanelUpkeep::keepPage(int page, QWidget* grid)
{
    if (const QPointer<QWidget> old = pages_.value(page); old && old != grid)
        old->deleteLater();
    pages_.insert(page, grid);
}

QWidget* ClosedPanelUpkeep::takePage(int page)
{
    return pages_.take(page);
}

void ClosedPanelUpkeep::keepPagesBelow(int count)
{
    for (auto it = pages_.begin(); it != pages_.end();) {
        if (it.key() < count && it.value()) {
            ++it;
            continue;
        }
        if (it.value())
            it.value()->deleteLater();
        it = pages_.erase(it);
    }
}

int ClosedPanelUpkeep::keptPages() const
{
    return int(std::count_if(pages_.cbegin(), pages_.cend(), [](const QPointer<QWidget>& p) { return !p.isNull(); }));
}

const QPixmap& ClosedPanelUpkeep::glass(const QSize& full, qreal dpr, const QByteArray& key,
                                        const std::function<void(QPainter&)>& draw)
{
    // Pages of other heights open the panel to other sizes: the glass of each of the last few
    // sizes stays, so a change of page and the openings after it draw none anew.
    auto found = std::find_if(glasses_.begin(), glasses_.end(), [&](const auto& g) { return g.first == full; });
    if (found == glasses_.end()) {
        if (glasses_.size() >= kGlassSizes)
            glasses_.pop_back();
        glasses_.push_front({full, PaintCache()});
        found = glasses_.begin();
    } else if (found != glasses_.begin()) {
        glasses_.splice(glasses_.begin(), glasses_, found);
        found = glasses_.begin();
    }
    return found->second.pixmap(full, dpr, key, draw);
}

bool ClosedPanelUpkeep::keepsGlass() const
{
    return std::any_of(glasses_.begin(), glasses_.end(), [](const auto& g) { return !g.second.isEmpty(); });
}

void ClosedPanelUpkeep::takePicture(QWidget* view, const std::function<void()>& meanwhile)
{
    QPixmap canvas = std::exchange(spare_, QPixmap());
    if (!SnapshotFade::fitsInto(view, canvas))
        canvas = QPixmap();
    if (meanwhile)
        meanwhile();
    picturePart_ = SnapshotFade::pictureInto(view, canvas);
    picture_ = picturePart_.isEmpty() ? QPixmap() : std::move(canvas);
}

void ClosedPanelUpkeep::dropPicture()
{
    if (!picture_.isNull())
        spare_ = std::exchange(picture_, QPixmap());
}
