/*
 * Paints a card's background, title row and divider by hand and leaves the layout the area below
 * them. The constructor reserves their space as the top margin and paintEvent() works out the same
 * positions from the same constants, so the two must change together. The free function at the end
 * draws the smaller frame of controls and returns its inset rectangle for placing their content.
 */
#include "Theme/Settings/SettingsCard.h"

#include "Theme/ThemeStore.h"
#include "Theme/Fonts.h"
#include "Theme/Symbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// The top margin comes to 12 + 16 + 10 + 1 + 10 = 49, where the 1 is the divider's thickness.
SettingsCard::SettingsCard(ThemeStore* store, const QString& icon, QWidget* parent)
    : ThemedControl(store, parent), icon_(icon), content_(new QVBoxLayout(this))
{
    // Title row, divider and their spacing are painted; the layout holds only the content.
    content_->setContentsMargins(kInset, kInset + kTitleHeight + kSpacing + 1 + kSpacing, kInset, kInset);
    content_->setSpacing(6);
    // Maximum makes the height of the size hint the upper limit, so a card does not stretch into
    // spare height.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
}

void SettingsCard::setTitle(const QString& title)
{
    title_ = title;
    update();
}

void SettingsCard::paintEvent(QPaintEvent*)
{
    const Theme theme = currentTheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, a line one wide covers whole pixels instead of straddling two and losing
    // its outer half at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, kCornerRadius, kCornerRadius);
    p.fillPath(path, theme.surfaceElevated.color(0.35));
    p.setPen(QPen(QColor(255, 255, 255, 15), 1));
    p.drawPath(path);

    // Title row: the symbol, 6 points, the title.
    const QRectF row(kInset, kInset, width() - 2 * kInset, kTitleHeight);
    const QRectF iconRect(row.left(), row.top(), 14, row.height());
    Symbols::paint(p, iconRect, icon_, theme.accent.color(), 13);
    p.setPen(theme.textPrimary.color());
    p.setFont(Fonts::system(12, QFont::Bold));
    const QRectF titleRect = row.adjusted(14 + 6, 0, 0, 0);
    p.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(title_, Qt::ElideRight, static_cast<int>(titleRect.width())));

    // The divider, in the system's separator colour rather than the theme's.
    const double y = row.bottom() + kSpacing + 0.5;
    // The title row ends at 28, so y is 38.5 and the line fills 38 to 39, leaving 10 to the
    // content at 49.
    p.setPen(QPen(QColor(255, 255, 255, 26), 1));
    p.drawLine(QPointF(kInset, y), QPointF(width() - kInset, y));
}

QRectF paintSettingsControlFrame(QPainter& painter, const QRect& bounds, const QColor& fill, const QColor& outline)
{
    const QRectF r = QRectF(bounds).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 6, 6);
    painter.fillPath(path, fill);
    // The painter keeps the outline's pen afterwards, so a caller sets its own before drawing
    // text.
    if (outline.isValid()) {
        painter.setPen(QPen(outline, 1));
        painter.drawPath(path);
    }
    return r;
}
