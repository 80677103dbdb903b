#pragma once
#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

class ThemeStore;

// The round 24 × 24 icon button of the panel header.
class NotchHeaderButton : public QWidget {
    Q_OBJECT
public:
    // An accent-tinted button draws its symbol in the current theme's accent, following changes.
    NotchHeaderButton(QString systemImage, QString help, bool accentTinted, std::function<void()> action,
                      ThemeStore* theme, QWidget* parent = nullptr);
    const QString& systemImage() const { return systemImage_; }
    bool isAccentTinted() const { return accentTinted_; }
    bool isHovering() const { return hovering_; }
    // The symbol colour for the current state.
    QColor symbolColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QString systemImage_;
    bool accentTinted_ = false;
    std::function<void()> action_;
    ThemeStore* theme_;
    bool hovering_ = false;
};
