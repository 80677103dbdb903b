#include "Notch/NotchHeaderButton.h"

#include "Theme/AppearanceSettings.h"
#include "Theme/ThemeStore.h"
#include "Theme/Symbols.h"

#include <QMouseEvent>
#include <QPainter>

NotchHeaderButton::NotchHeaderButton(QString systemImage, QString help, bool accentTinted,
                                     std::function<void()> action, ThemeStore* theme, QWidget* parent)
    : QWidget(parent), systemImage_(std::move(systemImage)), accentTinted_(accentTinted), action_(std::move(action)),
      theme_(theme)
{
    setFixedSize(28, 28); // 24-point button with room for its 1.08 hover scale and glow
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    connect(theme_, &ThemeStore::currentChanged, this, qOverload<>(&QWidget::update));
}

QColor NotchHeaderButton::symbolColor() const
{
    const Theme& t = theme_->current();
    if (accentTinted_)
        return t.accent.color();
    return hovering_ ? t.textPrimary.color() : t.textSecondary.color();
}

void NotchHeaderButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double scale = hovering_ && !AppearanceSettings::instance().reduceMotion() ? 1.08 : 1.0;
    const QPointF c = QRectF(rect()).center();
    p.translate(c);
    p.scale(scale, scale);
    const QRectF r(-12, -12, 24, 24);
    if (hovering_) {
        QColor glow = theme_->current().accent.color();
        for (int i = 4; i >= 1; --i) {
            glow.setAlphaF(0.25 / 4);
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(r.adjusted(-i * 0.6, -i * 0.6, i * 0.6, i * 0.6));
        }
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(1, 1, 1, hovering_ ? 0.15 : 0.06));
    p.drawEllipse(r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, hovering_ ? 0.25 : 0.08), 0.8));
    p.drawEllipse(r.adjusted(0.4, 0.4, -0.4, -0.4));
    Symbols::paint(p, r, systemImage_, symbolColor(), 13);
}

void NotchHeaderButton::enterEvent(QEnterEvent*)
{
    hovering_ = true;
    update();
}

void NotchHeaderButton::leaveEvent(QEvent*)
{
    hovering_ = false;
    update();
}

void NotchHeaderButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void NotchHeaderButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && action_)
        action_();
}
