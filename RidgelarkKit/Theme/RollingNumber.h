#pragma once
#include <QFont>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <utility>

// A number whose changed characters roll to their new value. The text is shown as given, on one
// line that shrinks to 70 % of the font size before it is elided.
class RollingNumber : public QWidget {
    Q_OBJECT
public:
    RollingNumber(QString text, QFont font, QColor color, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setColor(const QColor& color);
    // Fills the text with a linear gradient from `from` at the top-leading corner of the drawn
    // text to `to` at its bottom-trailing corner; setColor() returns to a plain colour.
    void setGradient(const QColor& from, const QColor& to);
    bool hasGradient() const { return gradient_.has_value(); }
    void setAlignment(Qt::Alignment a) { alignment_ = a; update(); }
    QSize sizeHint() const override;

    // The font that fits `text` into `width`: the given one, or smaller down to 70 % of its size.
    static QFont fittingFont(const QFont& font, const QString& text, double width);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QString previous_;
    QFont font_;
    QColor color_;
    std::optional<std::pair<QColor, QColor>> gradient_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    double progress_ = 1;
    static constexpr int kRollMs = 150;
    QTimer roll_;
    QElapsedTimer rollClock_;
};
