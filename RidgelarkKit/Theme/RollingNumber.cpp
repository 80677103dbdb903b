#include "Theme/RollingNumber.h"

#include <numeric>

#include "Platform/CheckedConversion.h"
#include "Theme/AppearanceSettings.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

RollingNumber::RollingNumber(QString text, QFont font, QColor color, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), color_(std::move(color))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // 30 frames a second are enough for digits that move a few pixels, and cost half the wake-ups.
    roll_.setInterval(40);
    roll_.setTimerType(Qt::PreciseTimer);
    connect(&roll_, &QTimer::timeout, this, [this] {
        const double t = std::min(1.0, rollClock_.elapsed() / static_cast<double>(kRollMs));
        progress_ = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
        if (t >= 1.0)
            roll_.stop();
        update();
    });
}

void RollingNumber::setText(const QString& text)
{
    if (text == text_)
        return;
    previous_ = text_;
    text_ = text;
    if (AppearanceSettings::instance().reduceMotion() || !isVisible()) {
        progress_ = 1;
        update();
        return;
    }
    progress_ = 0;
    rollClock_.start();
    roll_.start();
}

void RollingNumber::setColor(const QColor& color)
{
    if (color_ == color && !gradient_)
        return;
    color_ = color;
    gradient_.reset();
    update();
}

void RollingNumber::setGradient(const QColor& from, const QColor& to)
{
    if (gradient_ && gradient_->first == from && gradient_->second == to)
        return;
    color_ = from;
    gradient_ = std::make_pair(from, to);
    update();
}

QSize RollingNumber::sizeHint() const
{
    const QFontMetricsF fm(font_);
    const std::vector<double> a = advances(font_, text_);
    return QSize(CheckedConversion::clampedInt(std::accumulate(a.begin(), a.end(), 0.0) + 2, 0, 100000, 0),
                 CheckedConversion::clampedInt(fm.height() + 1, 0, 100000, 0));
}

std::vector<double> RollingNumber::advances(const QFont& font, const QString& text)
{
    const QFontMetricsF fm(font);
    double digit = 0;
    for (char c = '0'; c <= '9'; ++c)
        digit = std::max(digit, fm.horizontalAdvance(QChar::fromLatin1(c)));
    std::vector<double> out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text)
        out.push_back(c.isDigit() ? digit : fm.horizontalAdvance(c));
    return out;
}

QFont RollingNumber::fittingFont(const QFont& font, const QString& text, double width)
{
    QFont f = font;
    const bool pixels = font.pixelSize() > 0;
    const double base = pixels ? font.pixelSize() : font.pointSizeF();
    const double smallest = base * 0.7;
    for (int step = 0; step <= 6; ++step) {
        const double size = std::max(smallest, base * (1.0 - 0.05 * step));
        if (pixels)
            f.setPixelSize(CheckedConversion::clampedInt(size, 1, 100000, 1));
        else
            f.setPointSizeF(size);
        const std::vector<double> a = advances(f, text);
        if (std::accumulate(a.begin(), a.end(), 0.0) <= width)
            return f;
    }
    return f;
}

const RollingNumber::Layout& RollingNumber::layout()
{
    const double w = width();
    if (layout_.text == text_ && layout_.width == w && layout_.fontIn == font_)
        return layout_;
    layout_.text = text_;
    layout_.width = w;
    layout_.fontIn = font_;
    layout_.font = fittingFont(font_, text_, w);
    layout_.advances = advances(layout_.font, text_);
    layout_.total = std::accumulate(layout_.advances.begin(), layout_.advances.end(), 0.0);
    const QFontMetricsF fm(layout_.font);
    layout_.ascent = fm.ascent();
    layout_.height = fm.height();
    return layout_;
}

void RollingNumber::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const Layout& l = layout();
    p.setFont(l.font);
    const double total = std::min(l.total, double(width()));
    double x = alignment_ & Qt::AlignLeft ? 0 : alignment_ & Qt::AlignRight ? width() - total : (width() - total) / 2;
    const double baseline = (height() - l.height) / 2 + l.ascent;
    QPen pen(color_);
    if (gradient_) {
        QLinearGradient g(QPointF(x, baseline - l.ascent), QPointF(x + total, baseline - l.ascent + l.height));
        g.setColorAt(0, gradient_->first);
        g.setColorAt(1, gradient_->second);
        pen = QPen(QBrush(g), 1);
    }
    p.setPen(pen);
    p.setClipRect(rect());
    const bool rolling = progress_ < 1 && previous_.size() == text_.size();
    // Characters that changed roll up: the old one leaves upward while the new one comes in. Each
    // character is centred in its cell.
    const QFontMetricsF fm(l.font);
    const double travel = l.height;
    for (int i = 0; i < text_.size(); ++i) {
        const double cell = l.advances[static_cast<size_t>(i)];
        const QChar now = text_.at(i);
        auto draw = [&](QChar c, double y) {
            p.drawText(QPointF(x + (cell - fm.horizontalAdvance(c)) / 2, y), QString(c));
        };
        if (!rolling || now == previous_.at(i)) {
            draw(now, baseline);
        } else {
            p.setOpacity(1 - progress_);
            draw(previous_.at(i), baseline - travel * progress_);
            p.setOpacity(progress_);
            draw(now, baseline + travel * (1 - progress_));
            p.setOpacity(1);
        }
        x += cell;
    }
}
