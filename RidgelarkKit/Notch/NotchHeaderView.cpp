#include "Notch/NotchHeaderView.h"

#include "Notch/NotchHeaderButton.h"
#include "Notch/NotchViewModel.h"
#include "Platform/Files/SaveHealth.h"
#include "Services/Core/AppSettings.h"
#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"
#include "Widgets/Grid/GridStore.h"
#include "Theme/Symbols.h"
#include "Theme/Colors.h"
#include "Theme/AppearanceSettings.h"

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>

NotchHeaderView::NotchHeaderView(const NotchEnvironment& env, QWidget* parent)
    : QWidget(parent), env_(env), dotsSpring_(env.appearance, this)
{
    shownPage_ = env.viewModel->currentPage();
    // The dots change by a few pixels: their spring draws a frame only when an end has moved half
    // a pixel, at most every kDotsFrameMs, joined with the frames of the tiles moving meanwhile
    // (the new page's rings and digits), and ends once within half a pixel of its place.
    dotsSpring_.setFrameInterval(kDotsFrameMs);
    dotsSpring_.setFrameClock(AppearanceSettings::frameClock(env.appearance));
    setMouseTracking(true);
    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4); // 8 points between 24-point circles drawn in 28-point boxes
    auto* vm = env.viewModel;
    auto tr = [&](const char* text) { return env.appSettings->localized(QString::fromUtf8(text)); };
    const auto add = [&](const QString& symbol, const char* help, bool accentTinted, auto signal) {
        auto* button = new NotchHeaderButton(symbol, tr(help), accentTinted, env.themeStore, env.appearance);
        connect(button, &NotchHeaderButton::clicked, this, signal);
        row->addWidget(button);
        return button;
    };
    if (vm->showSettings()) {
        add(sym("chevron.left"), "Back", true, &NotchHeaderView::backRequested)->setFilled(true);
    } else {
        add(sym("plus"), "Add widget", false, &NotchHeaderView::galleryRequested);
        const bool pinned = vm->isPinned();
        add(pinned ? sym("pin.fill") : sym("pin"), "Keep open", pinned, &NotchHeaderView::togglePinRequested);
        add(sym("gearshape"), "Settings", false, &NotchHeaderView::openSettingsRequested);
    }
    buttons_->adjustSize();
    connect(env_.gridStore, &GridStore::layoutChanged, this, qOverload<>(&QWidget::update));
    // The dots pass their width and colour on to the new page with a spring.
    connect(vm, &NotchViewModel::currentPageChanged, this, [this] {
        const int now = env_.viewModel->currentPage();
        if (now == shownPage_)
            return;
        previousPage_ = shownPage_;
        shownPage_ = now;
        dotsSpring_.animate(0, 1, 0.3, 0.7, kDotGrowth, [this](double t) {
            // Where the dots were and where they go: a step that brings the row's end back from
            // past its place repaints what it had moved.
            const QRect before = dotsArea();
            dotsProgress_ = t;
            update(before | dotsArea());
        });
    });
}

void NotchHeaderView::setMarks(bool dnd, bool muted)
{
    dnd_ = dnd;
    muted_ = muted;
    update();
}

void NotchHeaderView::setSaveNotice(SaveNotice notice)
{
    // A failing notice said again names the folder that fails now, which may be another.
    if (notice == saveNotice_ && notice != SaveNotice::failing)
        return;
    saveNotice_ = notice;
    update();
}

double NotchHeaderView::dotWeight(int i, bool settled) const
{
    const int current = env_.viewModel->currentPage();
    if (settled || current != shownPage_)
        return i == current ? 1.0 : 0.0;
    if (i == current)
        return dotsProgress_;
    if (i == previousPage_)
        return std::max(0.0, 1.0 - dotsProgress_);
    return 0.0;
}

NotchHeaderView::LeftLayout NotchHeaderView::layoutAt(bool settled) const
{
    LeftLayout l;
    const bool settings = env_.viewModel->showSettings();
    const double cy = height() / 2.0;
    double x = 20;
    l.dot = QRectF(x, cy - 3, 6, 6);
    x += 12;
    l.titleText = env_.appSettings->localized(settings ? QStringLiteral("Settings") : QStringLiteral("Ridgelark"));
    // The title's width is measured once per text, not at every paint.
    if (l.titleText != measuredTitle_) {
        measuredTitle_ = l.titleText;
        titleWidth_ = QFontMetricsF(Fonts::rounded(12, QFont::Bold)).horizontalAdvance(l.titleText);
    }
    const double tw = titleWidth_;
    l.title = QRectF(x, 0, tw + 2, height());
    x += tw + 12;
    if (settings)
        return withNotice(l, x);
    const int pages = std::max(env_.gridStore->layout().pageCount, 1);
    for (int i = 0; i < pages; ++i) {
        const double w = 6 + kDotGrowth * std::max(0.0, dotWeight(i, settled));
        l.pageDots.append(QRectF(x, cy - 3, w, 6));
        x += w + 6;
    }
    l.addPage = QRectF(x, cy - 8, 16, 16);
    x += 16 + 12;
    if (dnd_) {
        l.dndMark = QRectF(x, cy - 7, 14, 14);
        x += 14 + 6;
    }
    if (muted_) {
        l.muteMark = QRectF(x, cy - 7, 14, 14);
        x += 14 + 6;
    }
    return withNotice(l, x + 6);
}

NotchHeaderView::LeftLayout NotchHeaderView::withNotice(LeftLayout l, double x) const
{
    const bool failing = saveNotice_ == SaveNotice::failing && env_.saveHealth && env_.saveHealth->isFailing();
    QString text;
    if (failing)
        text = env_.appSettings->localized(QStringLiteral("Changes can't be saved in %1"));
    else if (saveNotice_ == SaveNotice::recovered)
        text = env_.appSettings->localized(QStringLiteral("Saving works again"));
    // Up to the buttons. Where the line is longer, the folder's middle is left out and the words
    // around it stay whole; only where not even they fit is the line cut at its end.
    const double right = width() - 18 - buttons_->width() - 12;
    const double room = right - x;
    if (text.isEmpty() || room < 24)
        return l;
    const QFontMetricsF metrics(noticeFont());
    if (failing)
        text = withFolderFitted(text, QDir::toNativeSeparators(env_.saveHealth->failedFolder()), metrics, room);
    l.noticeText = metrics.elidedText(text, Qt::ElideRight, room);
    l.notice = QRectF(x, 0, std::min(room, metrics.horizontalAdvance(l.noticeText) + 2), height());
    return l;
}

QString NotchHeaderView::withFolderFitted(const QString& line, const QString& folder, const QFontMetricsF& metrics,
                                          double room)
{
    const qsizetype at = line.indexOf(QStringLiteral("%1"));
    if (at < 0)
        return line;
    const QString before = line.left(at), after = line.mid(at + 2);
    const double words = metrics.horizontalAdvance(before) + metrics.horizontalAdvance(after);
    // The folder keeps at least its ellipsis and a letter either side, else the line is cut.
    const double forFolder = room - words - 1;
    if (forFolder < metrics.horizontalAdvance(QStringLiteral("a\u2026a")))
        return before + folder + after;
    return before + metrics.elidedText(folder, Qt::ElideMiddle, forFolder) + after;
}

QFont NotchHeaderView::noticeFont()
{
    return Fonts::rounded(11, QFont::Medium);
}

QRect NotchHeaderView::dotsArea() const
{
    // The dots alone while their row keeps its settled length: one dot grows as much as the other
    // shrinks. While the current dot springs past its full width the row is longer, and the
    // add-page button and the marks after it move with it: then up to the buttons. The title
    // before the dots stays as it is.
    const LeftLayout l = layoutAt(false);
    if (l.pageDots.isEmpty())
        return rect();
    const int left = int(std::floor(l.pageDots.front().left())) - 2;
    // The two weights add up to one while the spring is between its ends.
    if (dotsProgress_ < 0 || dotsProgress_ > 1)
        return QRect(left, 0, std::max(0, buttons_->x() - left), height());
    const int right = int(std::ceil(l.pageDots.back().right())) + 2;
    return QRect(left, 0, std::max(0, right - left), height());
}

void NotchHeaderView::resizeEvent(QResizeEvent*)
{
    const int y = (height() - buttons_->height()) / 2;
    buttons_->move(width() - 18 - buttons_->width(), y);
}

void NotchHeaderView::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& t = env_.themeStore->current();
    const LeftLayout l = layoutAt(false);
    {
        // The accent dot and the title, drawn once per text and theme: a header repainted while
        // the panel opens or changes page lays out no text.
        const QRectF lead = l.dot.united(l.title);
        const QRect box = lead.toAlignedRect();
        const QRgb accent = t.accent.color().rgba(), text = t.textPrimary.color().rgba();
        p.save();
        p.translate(box.topLeft());
        title_.paint(p, box.size(),
                     paintKey(accent, text, qHash(l.titleText), l.titleText.size(), lead.left() - box.left(),
                              lead.top() - box.top(), lead.width(), lead.height()),
                     [&](QPainter& g) {
                         g.setRenderHint(QPainter::Antialiasing);
                         g.translate(-box.topLeft());
                         g.setPen(Qt::NoPen);
                         g.setBrush(t.accent.color());
                         g.drawEllipse(l.dot);
                         g.setFont(Fonts::rounded(12, QFont::Bold));
                         g.setPen(t.textPrimary.color());
                         g.drawText(l.title, Qt::AlignVCenter | Qt::AlignLeft, l.titleText);
                     });
        p.restore();
    }
    const auto drawDots = [&](QPainter& g, QPointF origin) {
        g.setPen(Qt::NoPen);
        for (int i = 0; i < l.pageDots.size(); ++i) {
            g.setBrush(Colors::mix(t.textSecondary.color(0.35), t.accent.color(), dotWeight(i, false)));
            g.drawRoundedRect(l.pageDots[i].translated(-origin), 3, 3);
        }
    };
    if (!l.pageDots.isEmpty() && !dotsSpring_.isRunning()) {
        const QRectF all = l.pageDots.front().united(l.pageDots.back());
        const QRect box = all.toAlignedRect();
        const QRgb faint = t.textSecondary.color(0.35).rgba(), accent = t.accent.color().rgba();
        p.save();
        p.translate(box.topLeft());
        restingDots_.paint(p, box.size(),
                           paintKey(int(l.pageDots.size()), env_.viewModel->currentPage(), faint, accent,
                                    all.left() - box.left(), all.top() - box.top()),
                           [&](QPainter& g) {
                               g.setRenderHint(QPainter::Antialiasing);
                               drawDots(g, box.topLeft());
                           });
        p.restore();
    } else {
        drawDots(p, QPointF());
    }
    // The dots' frames repaint the dots alone: what lies beside them is not drawn again.
    const QRect dirty = event->rect();
    const auto repainted = [&dirty](const QRectF& r) {
        return !r.isEmpty() && dirty.intersects(r.toAlignedRect().adjusted(-2, -2, 2, 2));
    };
    if (repainted(l.addPage))
        Symbols::paint(p, l.addPage, sym("plus.circle.fill"), t.textSecondary.color(), 14);
    if (repainted(l.dndMark))
        Symbols::paint(p, l.dndMark, sym("moon.fill"), t.accent.color(), 12);
    if (repainted(l.muteMark))
        Symbols::paint(p, l.muteMark, sym("mic.slash.fill"), QColor(255, 149, 0), 12);
    if (repainted(l.notice)) {
        p.setFont(noticeFont());
        p.setPen(saveNotice_ == SaveNotice::failing ? QColor(255, 149, 0) : t.textSecondary.color());
        p.drawText(l.notice, Qt::AlignVCenter | Qt::AlignLeft, l.noticeText);
    }
}

bool NotchHeaderView::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* he = static_cast<QHelpEvent*>(e);
        const LeftLayout l = leftLayout();
        QString tip;
        if (l.addPage.contains(he->pos()))
            tip = QStringLiteral("Add page");
        else if (l.notice.contains(he->pos()) && saveNotice_ == SaveNotice::failing && env_.saveHealth)
            tip = env_.saveHealth->failedPath() + QStringLiteral(": ") + env_.saveHealth->reason();
        setToolTip(tip);
    }
    return QWidget::event(e);
}

void NotchHeaderView::mousePressEvent(QMouseEvent* e)
{
    // Only the page dots and the add-page button are controls here; a press anywhere else in the
    // band goes on to the panel's background, so that a tap there closes the panel as it does
    // everywhere else on the body.
    if (e->button() == Qt::LeftButton && hitsControl(e->position()))
        e->accept();
    else
        e->ignore();
}

bool NotchHeaderView::hitsControl(const QPointF& at) const
{
    const LeftLayout l = leftLayout();
    for (const QRectF& dot : l.pageDots)
        if (dot.adjusted(-2, -6, 2, 6).contains(at))
            return true;
    return l.addPage.contains(at);
}

void NotchHeaderView::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton)
        return;
    const LeftLayout l = leftLayout();
    for (int i = 0; i < l.pageDots.size(); ++i) {
        if (l.pageDots[i].adjusted(-2, -6, 2, 6).contains(e->position())) {
            env_.viewModel->setCurrentPage(i);
            return;
        }
    }
    if (l.addPage.contains(e->position())) {
        const int page = env_.gridStore->addPage();
        env_.viewModel->setCurrentPage(page);
        return;
    }
    e->ignore(); // pressed on a control, released off it: nothing
}
