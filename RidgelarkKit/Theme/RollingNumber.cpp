#include "Theme/RollingNumber.h"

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
    return QSize(CheckedConversion::clampedInt(fm.horizontalAdvance(text_) + 2, 0, 100000, 0),
                 CheckedConversion::clampedInt(fm.height() + 1, 0, 100000, 0));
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
        if (QFontMetricsF(f).horizontalAdvance(text) <= width)
            return f;
    }
    return f;
}

void RollingNumber::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont f = fittingFont(font_, text_, width());
    p.setFont(f);
    const QFontMetricsF fm(f);
    const QString shown = fm.elidedText(text_, Qt::ElideRight, width());
    const double total = fm.horizontalAdvance(shown);
    double x = alignment_ & Qt::AlignLeft ? 0 : alignment_ & Qt::AlignRight ? width() - total : (width() - total) / 2;
    const double baseline = (height() - fm.height()) / 2 + fm.ascent();
    QPen pen(color_);
    if (gradient_) {
        QLinearGradient g(QPointF(x, baseline - fm.ascent()), QPointF(x + total, baseline + fm.descent()));
        g.setColorAt(0, gradient_->first);
        g.setColorAt(1, gradient_->second);
        pen = QPen(QBrush(g), 1);
    }
    p.setPen(pen);
    if (progress_ >= 1 || previous_.size() != text_.size()) {
        p.drawText(rect(), static_cast<int>(alignment_), shown);
        return;
    }
    // Characters that changed roll up: the old one leaves upward while the new one comes in.
    const double travel = fm.height();
    p.setClipRect(rect());
    for (int i = 0; i < text_.size(); ++i) {
        const QString now = text_.mid(i, 1);
        const QString before = previous_.mid(i, 1);
        if (now == before) {
            p.drawText(QPointF(x, baseline), now);
        } else {
            p.setOpacity(1 - progress_);
            p.drawText(QPointF(x, baseline - travel * progress_), before);
            p.setOpacity(progress_);
            p.drawText(QPointF(x, baseline + travel * (1 - progress_)), now);
            p.setOpacity(1);
        }
        x += fm.horizontalAdvance(now);
    }
}
