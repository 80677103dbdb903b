#pragma once
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QStaticText>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <utility>
#include <vector>

class AppearanceSettings;
class FrameClock;

// A number whose changed characters roll to their new value. The text is shown as given, on one
// line that shrinks to 70 % of the font size before it is cut. Digits stand in cells of equal
// width (the widest digit's), so a ticking value does not shift its neighbours, and a change
// repaints only the cells of the characters that changed. With reduced motion (as `appearance` says;
// none means full motion) a change shows at once.
class RollingNumber : public QWidget {
    Q_OBJECT
public:
    RollingNumber(QString text, QFont font, QColor color, const AppearanceSettings* appearance,
                  QWidget* parent = nullptr);
    ~RollingNumber() override;
    // Whether a change is rolling in.
    bool isRolling() const { return rolling_; }

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setColor(const QColor& color);
    // A new font for the text (a tile whose options changed); it shows at once, without rolling.
    void setTextFont(const QFont& font);
    // Fills the text with a linear gradient from `from` at the top-leading corner of the drawn
    // text to `to` at its bottom-trailing corner; setColor() returns to a plain colour.
    void setGradient(const QColor& from, const QColor& to);
    bool hasGradient() const { return gradient_.has_value(); }
    void setAlignment(Qt::Alignment a) { alignment_ = a; update(); }
    // How far the font may shrink to fit, as a fraction of its size (0.7 unless set).
    void setMinimumScale(double scale);
    QSize sizeHint() const override;

    // The font that fits `text` into `width`: the given one, or smaller in steps of 5 % down to
    // `minimumScale` of its size.
    static QFont fittingFont(const QFont& font, const QString& text, double width, double minimumScale = 0.7);
    // The advance of each character of `text` in `font`: digits all take the widest digit's.
    static std::vector<double> advances(const QFont& font, const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The layout of the text at the current width, worked out again only when the text, font or
    // width changed.
    struct Layout {
        QString text; // the text with every digit as "0": what the layout depends on
        double width = -1;
        QFont fontIn;
        double minimumScale = 0.7;
        QFont font;
        std::vector<double> advances;
        double total = 0;
        double ascent = 0;
        double height = 0;
        // Each character laid out once in `font`, with its advance: a ticking number repaints
        // its changed cells many times a second and need not shape them again.
        struct Glyph {
            QStaticText text;
            double advance = 0;
        };
        QHash<QChar, Glyph> glyphs;
    };
    const Layout::Glyph& glyph(QChar c);
    const Layout& layout();
    // Where the characters that differ between the previous and the current text stand; the whole
    // view when the texts differ in length.
    QRect changedRegion();

    const AppearanceSettings* appearance_;
    QPointer<FrameClock> frames_; // the settings' shared clock, else one of its own
    Layout layout_;
    QRect dirty_;
    QString text_;
    QString previous_;
    QFont font_;
    QColor color_;
    std::optional<std::pair<QColor, QColor>> gradient_;
    Qt::Alignment alignment_ = Qt::AlignCenter;
    double minimumScale_ = 0.7;
    double progress_ = 1;
    void advanceRoll(qint64 elapsedMs);
    static constexpr int kRollMs = 150;
    static constexpr int kFrameMs = 40;
    // Rolling frames come from the shared frame clock, with those of other moving tiles.
    void nextRollFrame();
    bool rolling_ = false;
    // Whether the text on screen is one a paint since the last show put there: only a change
    // from a text the user saw rolls.
    bool drawnSinceShown_ = false;
    QElapsedTimer rollClock_;
};
