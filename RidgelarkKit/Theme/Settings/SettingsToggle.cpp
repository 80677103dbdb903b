/*
 * Draws a check box with a wrapping label; QAbstractButton keeps the checked state and handles the
 * clicks. Measuring and painting share the same text offset and flags, and must go on doing so, or
 * the measured height would no longer fit the drawn text.
 */
#include "Theme/Settings/SettingsToggle.h"

#include "Theme/Colors.h"
#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"
#include "Theme/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace {
constexpr double kBox = 14;
constexpr double kGap = 7;
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap;
} // namespace

SettingsToggle::SettingsToggle(ThemeStore* store, QWidget* parent) : ThemedControl(store, parent)
{
    repaintOnHover();
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setFont(Fonts::system(12));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

QRectF SettingsToggle::textRect(int width) const
{
    // The height of 1000 is just room for measuring wrapped lines. At a width of 10 the text would
    // get -11 pixels, so it is held at 1.
    return QRectF(kBox + kGap, 0, std::max(1.0, width - kBox - kGap), 1000);
}

int SettingsToggle::heightForWidth(int width) const
{
    const QRect bound = fontMetrics().boundingRect(textRect(width).toRect(), kTextFlags, text());
    // An empty or one-line label still leaves room for the box, at least 18 pixels.
    return std::max(static_cast<int>(kBox) + 4, bound.height() + 2);
}

QSize SettingsToggle::sizeHint() const
{
    const int w = static_cast<int>(kBox + kGap) + fontMetrics().horizontalAdvance(text()) + 2;
    return {w, heightForWidth(w)};
}

QSize SettingsToggle::minimumSizeHint() const
{
    // Allows a width of 61, far below a long label's single line, so the text can wrap.
    return {static_cast<int>(kBox + kGap) + 40, static_cast<int>(kBox) + 4};
}

void SettingsToggle::paintEvent(QPaintEvent*)
{
    const Theme theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel offset lines the one-pixel outline up with the pixel grid horizontally.
    const QRectF box(0.5, (height() - kBox) / 2.0, kBox - 1, kBox - 1);
    QPainterPath path;
    path.addRoundedRect(box, 3.5, 3.5);
    if (isChecked()) {
        p.fillPath(path, theme.accent.color(isDown() ? 0.8 : 1.0));
        Symbols::paint(p, box, sym("checkmark"), Colors::readableOn(theme.accent.color()), 12);
    } else {
        p.fillPath(path, QColor(255, 255, 255, isHovered() ? 30 : 16));
        p.setPen(QPen(theme.textSecondary.color(isHovered() ? 0.7 : 0.5), 1));
        p.drawPath(path);
    }
    p.setPen(theme.textPrimary.color());
    p.setFont(font());
    p.drawText(QRectF(kBox + kGap, 0, width() - kBox - kGap, height()), kTextFlags, text());
}
