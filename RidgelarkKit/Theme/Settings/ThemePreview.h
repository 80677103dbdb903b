#pragma once
// The live theme preview at the top of the settings page: a small sample panel in the current
// theme's colours with a large time, a caption and a ring gauge. Its sample texts are never
// translated.
#include "Theme/ThemedControl.h"
#include <QWidget>

struct Theme;
class QPainter;

class ThemePreview : public ThemedControl<QWidget> {
    Q_OBJECT
public:
    explicit ThemePreview(ThemeStore* store, QWidget* parent = nullptr);

    static constexpr int kHeight = 76;
    // Paints the preview (with its shadow) for `theme` into `rect`.
    static void paintPreview(QPainter& painter, const QRectF& rect, const Theme& theme);

    QSize sizeHint() const override { return {300, kHeight}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
};
