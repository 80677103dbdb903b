// The reference for scripts/bench.sh: the least a Qt 6 program needs to do what the panel does
// in the benchmark. A frameless, translucent 200 x 32 window at the top centre of the screen that
// becomes 536 x 358 (`--size WxH`: the program's open panel, which the benchmark measures first)
// with four text tiles refreshed by one 1 s timer while it is open.
//
// It opens and closes with the panel's motion: the same spring (response 0.34 s, damping 0.85)
// stepped as the panel steps it (16 ms after the start, then every 32 ms, a step that moves no
// whole pixel skipped, the end where the body reaches its frame). The window takes the open size
// for the move, its mask follows the body, and it takes the body's size again once a closing ends;
// each step paints the body. It prints "Bare panel settled" when a move ends.
//
// `--keep-window`: as the program does, a panel that closed keeps its open window (shaped to the
// closed body) for a minute, so an opening within that minute grows inside the same window surface
// instead of making and filling a new one; after the minute the window takes the body's size.
//
// The pointer coming onto it opens it and leaving it closes it, unless a left click pinned it open
// (another click unpins it); SIGUSR1 opens it and SIGUSR2 closes and unpins it. It prints one line
// to standard error when it is first shown and on every change, which the benchmark waits for.
//
// `--render-plain FOLDER WxH...` instead writes one plain tile per size to FOLDER as PNG (a rounded
// translucent card with two lines of text at twice the pixel density) and ends: the reference for
// the program's `--render-widgets`.
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <cmath>
#include <csignal>
#include <numbers>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int signalWriteFd = -1;

extern "C" void forwardSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    (void)!::write(signalWriteFd, &byte, 1);
}

void say(const char* line)
{
    std::fprintf(stderr, "%s\n", line);
    std::fflush(stderr);
}

// The panel's spring: progress 0 -> 1 at `t` seconds, and the time it takes to settle.
constexpr double kResponse = 0.34;
constexpr double kDamping = 0.85;
constexpr int kFirstStepMs = 16;
constexpr int kStepMs = 32;

double springProgress(double t)
{
    const double w0 = 2 * std::numbers::pi / kResponse;
    const double wd = w0 * std::sqrt(1 - kDamping * kDamping);
    return 1 - std::exp(-kDamping * w0 * t) * (std::cos(wd * t) + (kDamping * w0 / wd) * std::sin(wd * t));
}

double springSeconds()
{
    return std::min(2.0, std::log(1000.0) / (kDamping * 2 * std::numbers::pi / kResponse));
}

class Panel : public QWidget {
public:
    Panel(QSize open, bool keepWindow)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), open_(open),
          keepWindow_(keepWindow)
    {
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TranslucentBackground);
        setWindowTitle(QStringLiteral("BarePanel"));
        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(20, 60, 20, 20);
        grid->setSpacing(12);
        for (int i = 0; i < int(tiles_.size()); ++i) {
            tiles_[i] = new QLabel(this);
            tiles_[i]->setAlignment(Qt::AlignCenter);
            QPalette palette = tiles_[i]->palette();
            palette.setColor(QPalette::WindowText, Qt::white);
            tiles_[i]->setPalette(palette);
            grid->addWidget(tiles_[i], i / 2, i % 2);
            tiles_[i]->hide();
        }
        tick_.setInterval(1000);
        QObject::connect(&tick_, &QTimer::timeout, this, [this] { refresh(); });
        step_.setSingleShot(true);
        step_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&step_, &QTimer::timeout, this, [this] { step(); });
        keptRelease_.setSingleShot(true);
        keptRelease_.setInterval(kKeptWindowMs);
        QObject::connect(&keptRelease_, &QTimer::timeout, this, [this] {
            if (step_.isActive() || geometry() == shown_)
                return;
            setGeometry(shown_);
            clearMask();
        });
        shown_ = target_ = frameFor(false);
        setGeometry(shown_);
    }

    void setExpanded(bool expanded)
    {
        if (!expanded)
            pinned_ = false;
        if (expanded == expanded_)
            return;
        expanded_ = expanded;
        // The tiles show once the body has reached its open frame.
        if (!expanded)
            for (QLabel* tile : tiles_)
                tile->hide();
        if (expanded) {
            refresh();
            tick_.start();
        } else {
            tick_.stop();
        }
        move(expanded);
        say(expanded ? "EXPANDED" : "COLLAPSED");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath body;
        body.addRoundedRect(QRectF(shown_.translated(-geometry().topLeft())), 16, 16);
        p.fillPath(body, QColor(20, 20, 24, expanded_ ? 230 : 255));
        if (!expanded_ || step_.isActive())
            return;
        for (const QLabel* tile : tiles_) {
            QPainterPath backdrop;
            backdrop.addRoundedRect(QRectF(tile->geometry()), 16, 16);
            p.fillPath(backdrop, QColor(255, 255, 255, 30));
        }
    }
    void enterEvent(QEnterEvent*) override { setExpanded(true); }
    void leaveEvent(QEvent*) override
    {
        if (!pinned_)
            setExpanded(false);
    }
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return;
        pinned_ = !pinned_;
        say(pinned_ ? "PINNED" : "UNPINNED");
        if (pinned_)
            setExpanded(true);
    }

private:
    QRect frameFor(bool expanded) const
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const QSize size = expanded ? open_ : QSize(200, 32);
        return QRect(screen.center().x() - size.width() / 2, screen.top(), size.width(), size.height());
    }
    // Starts the move from the body shown now to the frame of `expanded`.
    void move(bool expanded)
    {
        from_ = shown_;
        target_ = frameFor(expanded);
        keptRelease_.stop();
        QRect window = from_.united(target_);
        if (keepWindow_ && geometry().contains(window))
            window = geometry();
        if (geometry() != window)
            setGeometry(window);
        setMask(QRegion(shown_.translated(-window.topLeft())));
        clock_.start();
        step_.start(kFirstStepMs);
    }
    void step()
    {
        const double t = clock_.elapsed() / 1000.0;
        const double p = t >= springSeconds() ? 1.0 : std::clamp(springProgress(t), 0.0, 1.0);
        const QRectF a(from_), b(target_);
        const QRect next = QRectF(a.x() + (b.x() - a.x()) * p, a.y() + (b.y() - a.y()) * p,
                                  a.width() + (b.width() - a.width()) * p, a.height() + (b.height() - a.height()) * p)
                               .toAlignedRect();
        const bool done = next == target_ || p >= 1.0;
        if (!done && next == shown_) {
            step_.start(kStepMs);
            return;
        }
        const QRect window = geometry();
        update(shown_.united(done ? target_ : next).translated(-window.topLeft()));
        shown_ = done ? target_ : next;
        if (!done) {
            setMask(QRegion(shown_.translated(-window.topLeft())));
            step_.start(kStepMs);
            return;
        }
        if (keepWindow_ && window != target_) {
            setMask(QRegion(shown_.translated(-window.topLeft())));
            keptRelease_.start();
        } else {
            if (window != target_)
                setGeometry(target_);
            clearMask();
        }
        if (expanded_)
            for (QLabel* tile : tiles_)
                tile->show();
        update(shown_.translated(-geometry().topLeft()));
        say("Bare panel settled");
    }
    void refresh()
    {
        const QDateTime now = QDateTime::currentDateTime();
        tiles_[0]->setText(now.toString(QStringLiteral("HH:mm:ss")));
        tiles_[1]->setText(now.toString(QStringLiteral("dddd, d MMM")));
        tiles_[2]->setText(QString::number(++ticks_));
        tiles_[3]->setText(now.toUTC().toString(QStringLiteral("HH:mm:ss 'UTC'")));
    }

    static constexpr int kKeptWindowMs = 60000;
    QSize open_;
    const bool keepWindow_;
    QTimer keptRelease_;
    std::array<QLabel*, 4> tiles_{};
    QTimer tick_;
    QTimer step_;
    QElapsedTimer clock_;
    QRect shown_;  // the body on screen, in global coordinates
    QRect from_;   // where the current move started
    QRect target_; // where it ends
    bool expanded_ = false;
    bool pinned_ = false;
    int ticks_ = 0;
};

int renderPlain(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return 2;
    const QDir folder(arguments.first());
    constexpr double scale = 2;
    for (int i = 1; i < arguments.size(); ++i) {
        const QStringList wh = arguments[i].split(QLatin1Char('x'));
        const QSize pixels(wh.value(0).toInt(), wh.value(1).toInt());
        if (wh.size() != 2 || pixels.isEmpty())
            return 2;
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            const QRectF card = QRectF(QPointF(0, 0), QSizeF(pixels) / scale).adjusted(8, 8, -8, -8);
            QPainterPath outline;
            outline.addRoundedRect(card, 16, 16);
            p.fillPath(outline, QColor(30, 30, 34, 230));
            p.setPen(Qt::white);
            QFont font = p.font();
            font.setPointSizeF(15);
            p.setFont(font);
            p.drawText(card.adjusted(12, 12, -12, -12), Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Tile %1").arg(i));
            font.setPointSizeF(11);
            p.setFont(font);
            p.drawText(card.adjusted(12, 12, -12, -12), Qt::AlignLeft | Qt::AlignBottom,
                       QStringLiteral("%1 x %2").arg(pixels.width()).arg(pixels.height()));
        }
        if (!image.save(folder.filePath(QStringLiteral("plain_%1.png").arg(i))))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--render-plain")); at >= 0)
        return renderPlain(arguments.mid(at + 1));
    QSize open(536, 358);
    if (const qsizetype at = arguments.indexOf(QStringLiteral("--size")); at >= 0) {
        const QStringList wh = arguments.value(at + 1).split(QLatin1Char('x'));
        open = QSize(wh.value(0).toInt(), wh.value(1).toInt());
        if (wh.size() != 2 || open.width() < 200 || open.height() < 32)
            return 2;
    }
    Panel panel(open, arguments.contains(QStringLiteral("--keep-window")));

    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0)
        return 1;
    signalWriteFd = fds[0];
    QSocketNotifier notifier(fds[1], QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
        unsigned char byte = 0;
        while (::read(fds[1], &byte, 1) == 1)
            panel.setExpanded(byte == SIGUSR1);
    });
    struct sigaction sa{};
    sa.sa_handler = forwardSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &sa, nullptr);
    ::sigaction(SIGUSR2, &sa, nullptr);

    panel.show();
    say("Bare panel shown");
    return app.exec();
}
