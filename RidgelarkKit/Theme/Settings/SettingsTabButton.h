#pragma once
// One tab of the settings page's tab bar: symbol and title side by side, highlighted in the
// accent colour while selected. The bar's two tabs share its width equally.
#include "Theme/ThemedControl.h"
#include <QAbstractButton>

class SettingsTabButton : public ThemedControl<QAbstractButton> {
    Q_OBJECT
public:
    SettingsTabButton(ThemeStore* store, const QString& icon, QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    // The highlight's strength, 0…1, moved by the tab switch's spring.
    void setHighlight(double amount);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    bool selected_ = false;
    double highlight_ = 0;
};
