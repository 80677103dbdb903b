#include "Notch/NotchContentView.h"

#include "Notch/NotchShape.h"
#include "Notch/NotchViewModel.h"

#include <QMouseEvent>
#include <QPainter>

NotchContentView::NotchContentView(NotchViewModel* viewModel, QWidget* parent)
    : QWidget(parent), viewModel_(viewModel)
{
    connect(viewModel_, &NotchViewModel::isExpandedChanged, this, qOverload<>(&QWidget::update));
}

void NotchContentView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double radius = viewModel_->isExpanded() ? 32 : 12;
    p.fillPath(NotchShape{radius}.path(QRectF(rect())), QColor(10, 10, 14));
}

void NotchContentView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (!viewModel_->isExpanded()) {
        if (onTogglePin)
            onTogglePin();
    } else if (onRequestClose) {
        onRequestClose();
    }
}
