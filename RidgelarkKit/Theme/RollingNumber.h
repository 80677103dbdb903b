#pragma once
#include <QFont>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

// A number whose changed characters roll to their new value. The text is shown as given, on one
// line that shrinks to 70 % of the font size before it is cut. Digits stand in cells of equal
// width (the widest digit's), so a ticking value does not shift its neighbours.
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
    // The advance of each character of `text` in `font`: digits all take the widest digit's.
    static std::vector<double> advances(const QFont& font, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The layout of the text at the current width, worked out again only when the text, font or
    // width changed.
    struct Layout {
        QString text;
        double width = -1;
        QFont fontIn;
        QFont font;
        std::vector<double> advances;
        double total = 0;
        double ascent = 0;
        double height = 0;
    };
    const Layout& layout();

    Layout layout_;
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
