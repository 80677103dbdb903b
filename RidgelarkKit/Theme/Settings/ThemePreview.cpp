/*
 * Paints a sample panel from the colours of one theme. paintEvent() fetches the current theme and
 * leaves the drawing to the static paintPreview(), which needs only a painter, a rectangle and a
 * theme and so also works without a widget. The layers go from back to front: shadow, body, texts,
 * ring.
 */
#include "Theme/Settings/ThemePreview.h"

#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"
#include "Theme/RingGauge.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

ThemePreview::ThemePreview(ThemeStore* store, QWidget* parent) : ThemedControl(store, parent)
{
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Mouse events pass through to whatever lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThemePreview::paintPreview(QPainter& p, const QRectF& rect, const Theme& t)
{
    // The painter belongs to the caller, so its state is restored at the end.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    constexpr double radius = 14;
    // Shadow: black at 10 %, blur 4, 2 points down.
    for (int i = 4; i >= 1; --i) {
        // The passes shrink from 2 points of growth to 0.5. Their faint layers add up where they
        // overlap, so the shadow fades outwards.
        QPainterPath s;
        s.addRoundedRect(rect.translated(0, 2).adjusted(-i / 2.0, -i / 2.0, i / 2.0, i / 2.0), radius + i / 2.0,
                         radius + i / 2.0);
        p.fillPath(s, QColor(0, 0, 0, 7));
    }
    QPainterPath body;
    body.addRoundedRect(rect, radius, radius);
    p.fillPath(body, t.surface.color(0.95));
    p.setPen(QPen(QColor(255, 255, 255, 20), 1));
    p.drawPath(body);

    const QRectF content = rect.adjusted(16, 12, -16, -12);
    // The time, filled with a gradient from the primary text colour to the accent.
    const QFont timeFont = Fonts::rounded(24, QFont::Bold);
    const QFont captionFont = Fonts::system(10, QFont::Medium);
    const QFontMetricsF timeMetrics(timeFont), captionMetrics(captionFont);
    const double blockHeight = timeMetrics.height() + 2 + captionMetrics.height();
    const double top = content.center().y() - blockHeight / 2;
    const QString time = QStringLiteral("09:41");
    const QRectF timeRect(content.left(), top, timeMetrics.horizontalAdvance(time) + 2, timeMetrics.height());
    QPainterPath timePath;
    // addText() expects the baseline, hence the ascent added to the top. Text as a path can be
    // filled with the gradient.
    timePath.addText(timeRect.left(), timeRect.top() + timeMetrics.ascent(), timeFont, time);
    QLinearGradient gradient(timeRect.topLeft(), timeRect.bottomRight());
    gradient.setColorAt(0, t.textPrimary.color());
    gradient.setColorAt(1, t.accent.color());
    p.fillPath(timePath, gradient);
    p.setFont(captionFont);
    p.setPen(t.textSecondary.color());
    // The 60 points held back cover the ring's 42 and a gap of 18.
    p.drawText(QRectF(content.left(), timeRect.bottom() + 2, content.width() - 60, captionMetrics.height()),
               Qt::AlignLeft | Qt::AlignTop, QStringLiteral("Live theme preview"));

    // The ring at the trailing edge.
    const QRectF ring(content.right() - 42, content.center().y() - 21, 42, 42);
    // The 0.75 matches the "75" drawn inside the ring; change both together.
    RingGauge::paintRing(p, ring, 0.75, 5, t.accent.color(), t.textSecondary.color(0.15));
    p.setFont(Fonts::rounded(11, QFont::Bold));
    p.setPen(t.textPrimary.color());
    p.drawText(ring, Qt::AlignCenter, QStringLiteral("75"));
    p.restore();
}

void ThemePreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const Theme theme = currentTheme();
    // The half-point inset keeps the outline inside the widget; the larger one at the bottom
    // leaves space for the shadow.
    paintPreview(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5), theme);
}
