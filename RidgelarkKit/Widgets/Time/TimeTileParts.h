#pragma once
// Small pieces the time tiles share: symbol and text buttons in the plain style (a symbol button
// optionally on a filled circle), line heights and the desktop's standard colours.
#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace TimeTileParts {
// The height of one line of `font`.
double lineHeight(const QFont& font);

// The desktop's standard named colours the time tiles use.
inline QColor green() { return QColor(52, 199, 89); }
inline QColor orange() { return QColor(255, 149, 0); }
inline QColor teal() { return QColor(48, 176, 199); }
inline QColor yellow() { return QColor(255, 204, 0); }
}

class TileSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    // `side` is the square the button takes; the symbol is drawn at `pixelSize` in its centre.
    TileSymbolButton(QString symbol, double pixelSize, QColor color, double side, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    const QString& symbol() const { return symbol_; }
    void setColor(const QColor& color);
    // A filled circle behind the symbol; nullopt for none.
    void setCircle(std::optional<QColor> circle);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString symbol_;
    double pixelSize_;
    QColor color_;
    double side_;
    std::optional<QColor> circle_;
    bool hovered_ = false;
};

// A plain text button ("5m", "Done").
class TileTextButton : public QAbstractButton {
    Q_OBJECT
public:
    TileTextButton(const QString& text, QFont font, QColor color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QFont font_;
    QColor color_;
    bool hovered_ = false;
};
