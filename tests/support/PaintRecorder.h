#pragma once
// Collects the regions a widget is asked to repaint while it is watched.
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>

class PaintRecorder : public QObject {
public:
    explicit PaintRecorder(QWidget* watched) : watched_(watched) { watched_->installEventFilter(this); }
    ~PaintRecorder() override { watched_->removeEventFilter(this); }

    QRegion painted;
    int paints = 0;

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(e)->region();
            ++paints;
        }
        return false;
    }

private:
    QWidget* watched_;
};
