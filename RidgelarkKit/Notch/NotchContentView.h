#pragma once
#include <QWidget>
#include <functional>

class NotchViewModel;

// The root of the panel's view tree: the glass body of the notch and what it shows.
class NotchContentView : public QWidget {
    Q_OBJECT
public:
    explicit NotchContentView(NotchViewModel* viewModel, QWidget* parent = nullptr);

    std::function<void()> onOpenSettings;
    std::function<void()> onTogglePin;
    std::function<void()> onFilesDropped;
    std::function<void()> onRequestClose;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    NotchViewModel* viewModel_;
};
