#pragma once
// A small push button in the colours of the current theme, painted in one of three looks:
// plain (text only), bordered (a soft filled capsule) and prominent (filled with the accent).
#include <QAbstractButton>
#include <QColor>
#include <optional>

class ThemeStore;

class ThemedButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look { Plain, Bordered, Prominent };

    ThemedButton(ThemeStore* store, Look look, QWidget* parent = nullptr);

    Look look() const { return look_; }
    void setLook(Look look);
    // Bordered buttons take their text colour from the accent when tinted.
    void setTinted(bool tinted);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    ThemeStore* store_;
    Look look_;
    bool tinted_ = false;
    bool hovered_ = false;
};
