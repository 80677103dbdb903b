#include "Theme/RollingNumber.h"

#include <numeric>

#include "Platform/Core/CheckedConversion.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/FrameClock.h"

#include <QEasingCurve>
#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

RollingNumber::RollingNumber(QString text, QFont font, QColor color, const AppearanceSettings* appearance,
                             QWidget* parent)
    : QWidget(parent), appearance_(appearance), text_(std::move(text)), font_(std::move(font)), color_(std::move(color))
{
    // Without settings the digits keep a clock of their own.
    frames_ = AppearanceSettings::frameClock(appearance);
    if (!frames_)
        frames_ = new FrameClock(this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

RollingNumber::~RollingNumber()
{
    if (rolling_ && frames_)
        frames_->cancel(this);
}

void RollingNumber::nextRollFrame()
{
    // 25 frames a second are enough for digits that move a few pixels, and cost few wake-ups.
    if (!frames_)
        return;
    frames_->request(this, kFrameMs, [this] {
        advanceRoll(rollClock_.elapsed());
        update(dirty_);
        if (rolling_)
            nextRollFrame();
    });
}

void RollingNumber::advanceRoll(qint64 elapsedMs)
{
    // The first frame is drawn with the change itself (when the tiles that follow the panel's tick
    // paint anyway), one frame's time into the roll; the last one comes as soon as what is left
    // of the way is less than two pixels (by then the old character is all but faded out).
    const double t = std::min(1.0, double(elapsedMs + kFrameMs) / double(kRollMs));
    progress_ = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
    if (t >= 1.0 || (1 - progress_) * layout().height < 2.0) {
        progress_ = 1;
        if (rolling_ && frames_)
            frames_->cancel(this);
        rolling_ = false;
    }
}

void RollingNumber::setText(const QString& text)
{
    if (text == text_)
        return;
    previous_ = text_;
    text_ = text;
    dirty_ = changedRegion();
    // Hidden, or shown again and not yet drawn (a page coming back whose tiles take the current
    // time as they show), the old text was not on screen: the new one stands at once.
    if (AppearanceSettings::reducesMotion(appearance_) || !isVisible() || !drawnSinceShown_) {
        progress_ = 1;
        if (rolling_ && frames_)
            frames_->cancel(this);
        rolling_ = false;
        update(dirty_);
        return;
    }
    rollClock_.start();
    rolling_ = true;
    nextRollFrame();
    advanceRoll(0);
    update(dirty_);
}

void RollingNumber::setColor(const QColor& color)
{
    if (color_ == color && !gradient_)
        return;
    color_ = color;
    gradient_.reset();
    update();
}

void RollingNumber::setTextFont(const QFont& font)
{
    if (font_ == font)
        return;
    font_ = font;
    previous_ = text_;
    progress_ = 1;
    if (rolling_ && frames_)
        frames_->cancel(this);
    rolling_ = false;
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

void RollingNumber::setMinimumScale(double scale)
{
    scale = std::clamp(scale, 0.1, 1.0);
    if (scale == minimumScale_)
        return;
    minimumScale_ = scale;
    update();
}

QFont RollingNumber::fittingFont(const QFont& font, const QString& text, double width, double minimumScale)
{
    QFont f = font;
    const bool pixels = font.pixelSize() > 0;
    const double base = pixels ? font.pixelSize() : font.pointSizeF();
    minimumScale = std::clamp(minimumScale, 0.1, 1.0);
    const double smallest = base * minimumScale;
    const int steps = CheckedConversion::clampedInt((1.0 - minimumScale) / 0.05, 0, 18, 0);
    for (int step = 0; step <= steps; ++step) {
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
    // Digits all stand in cells of one width, so a text laid out like the last one (digits where
    // it had digits, the same other characters) keeps its layout: a ticking number is not measured
    // again.
    QString shape = text_;
    for (QChar& c : shape)
        if (c.isDigit())
            c = QLatin1Char('0');
    const double w = width();
    if (layout_.text == shape && layout_.width == w && layout_.fontIn == font_
        && layout_.minimumScale == minimumScale_)
        return layout_;
    layout_.text = shape;
    layout_.width = w;
    layout_.fontIn = font_;
    layout_.minimumScale = minimumScale_;
    const QFont fitted = fittingFont(font_, text_, w, minimumScale_);
    if (!(fitted == layout_.font))
        layout_.glyphs.clear();
    layout_.font = fitted;
    layout_.advances = advances(layout_.font, text_);
    layout_.total = std::accumulate(layout_.advances.begin(), layout_.advances.end(), 0.0);
    const QFontMetricsF fm(layout_.font);
    layout_.ascent = fm.ascent();
    layout_.height = fm.height();
    return layout_;
}

QRect RollingNumber::changedRegion()
{
    if (previous_.size() != text_.size())
        return rect();
    const Layout& l = layout();
    const double total = std::min(l.total, double(width()));
    double x = alignment_ & Qt::AlignLeft ? 0 : alignment_ & Qt::AlignRight ? width() - total : (width() - total) / 2;
    QRectF changed;
    for (int i = 0; i < text_.size(); ++i) {
        const double cell = l.advances[static_cast<size_t>(i)];
        if (text_.at(i) != previous_.at(i))
            changed |= QRectF(x, 0, cell, height());
        x += cell;
    }
    // A glyph may reach a little past its cell.
    return changed.isEmpty() ? QRect() : changed.toAlignedRect().adjusted(-2, 0, 2, 0) & rect();
}

const RollingNumber::Layout::Glyph& RollingNumber::glyph(QChar c)
{
    auto it = layout_.glyphs.find(c);
    if (it == layout_.glyphs.end()) {
        Layout::Glyph g{QStaticText(QString(c)), QFontMetricsF(layout_.font).horizontalAdvance(c)};
        g.text.setTextFormat(Qt::PlainText);
        g.text.prepare(QTransform(), layout_.font);
        it = layout_.glyphs.insert(c, g);
    }
    return *it;
}

void RollingNumber::showEvent(QShowEvent* event)
{
    drawnSinceShown_ = false;
    QWidget::showEvent(event);
}

void RollingNumber::paintEvent(QPaintEvent* event)
{
    drawnSinceShown_ = true;
    const Layout& l = layout();
    const QRect exposed = event->rect();
    // A number often lies over a ring or a chart whose frames repaint a little of the view: a
    // repaint above or below the line (with the glyphs' reach and a rolling character's way) has
    // nothing of the number to draw.
    const double bandTop = (height() - l.height) / 2;
    const double reach = l.height / 2 + 2 + (progress_ < 1 ? l.height : 0);
    if (exposed.bottom() + 1 < bandTop - reach || exposed.top() > bandTop + l.height + reach)
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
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
    // character is centred in its cell; cells outside the repainted area are skipped.
    const double travel = l.height;
    const double ascent = l.ascent;
    for (int i = 0; i < text_.size(); ++i) {
        const double cell = l.advances[static_cast<size_t>(i)];
        const QChar now = text_.at(i);
        if (x + cell + 2 < exposed.left() || x - 2 > exposed.right() + 1) {
            x += cell;
            continue;
        }
        auto draw = [&](QChar c, double y) {
            const Layout::Glyph& g = glyph(c);
            // A static text is placed by its top-left corner; `y` is the baseline.
            p.drawStaticText(QPointF(x + (cell - g.advance) / 2, y - ascent), g.text);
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
