#pragma once
#include "Notch/NotchEnvironment.h"

#include <QList>
#include <QRectF>
#include <QWidget>

class NotchContentView;

// The header band beside the camera housing: the accent dot and title, the page dots with the
// add-page button and the status marks on the left; the round header buttons on the right.
class NotchHeaderView : public QWidget {
    Q_OBJECT
public:
    NotchHeaderView(const NotchEnvironment& env, NotchContentView* root);

    void setMarks(bool dnd, bool muted);

    // Where the left group's pieces lie for the current state (empty rectangles when absent).
    struct LeftLayout {
        QRectF dot;
        QRectF title;
        QString titleText;
        QList<QRectF> pageDots;
        QRectF addPage;
        QRectF dndMark;
        QRectF muteMark;
    };
    LeftLayout leftLayout() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    NotchEnvironment env_;
    QWidget* buttons_;
    bool dnd_ = false;
    bool muted_ = false;
};
