#pragma once
#include <QColor>
#include <QWidget>
#include <optional>

class ThemeStore;

// The round 24 × 24 icon button of the panel header.
class NotchHeaderButton : public QWidget {
    Q_OBJECT
public:
    NotchHeaderButton(QString systemImage, QString help, std::optional<QColor> tint, ThemeStore* theme,
                      QWidget* parent = nullptr);
    const QString& systemImage() const { return systemImage_; }
    const std::optional<QColor>& tint() const { return tint_; }
    bool isHovering() const { return hovering_; }
    // The symbol colour for the current state.
    QColor symbolColor() const;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString systemImage_;
    std::optional<QColor> tint_;
    ThemeStore* theme_;
    bool hovering_ = false;
};
