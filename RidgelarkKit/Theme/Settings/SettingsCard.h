#pragma once
// The frame of every card of the settings page: a title row (symbol and title) over a divider
// and the card's content, on a rounded, outlined background in the current theme.
#include "Theme/ThemedControl.h"
#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

class QPainter;
class QVBoxLayout;

// The frame of a control on a settings card (a tab, a picker): `bounds` drawn half a pixel in,
// with corners of 6, filled with `fill` and outlined with `outline` where that is valid. Returns
// the framed rectangle.
QRectF paintSettingsControlFrame(QPainter& painter, const QRect& bounds, const QColor& fill,
                                 const QColor& outline = QColor());

class SettingsCard : public ThemedControl<QWidget> {
    Q_OBJECT
public:
    // `icon` is a symbol name; the content goes into contentLayout().
    SettingsCard(ThemeStore* store, const QString& icon, QWidget* parent = nullptr);

    // The title as shown (the caller translates it).
    void setTitle(const QString& title);
    QString title() const { return title_; }
    QString icon() const { return icon_; }

    QVBoxLayout* contentLayout() const { return content_; }

    static constexpr int kInset = 12;
    static constexpr int kSpacing = 10;
    static constexpr int kTitleHeight = 16;
    static constexpr double kCornerRadius = 10;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    QString title_;
    QVBoxLayout* content_;
};
