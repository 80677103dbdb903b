#pragma once
// Records the texts a widget draws: a paint device whose engine keeps each drawn text with its
// box (from the font's measures at the drawn position) and the clip it was drawn under, both in
// the device's coordinates. Everything else that is drawn is dropped.
#include <QFontMetricsF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QTextItem>
#include <QWidget>
#include <optional>

class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QString text;
        QFont font;
        QRectF box;                 // where the whole text stands
        std::optional<QRectF> clip; // the clip's bounds, when one was set
        // The part of the box that shows: inside the clip and the device.
        QRectF shown(const QSizeF& device) const
        {
            QRectF r = box & QRectF(QPointF(0, 0), device);
            return clip ? r & *clip : r;
        }
        // Whether the text shows whole: not cut by an ellipsis, nor by the clip or the device's
        // edge (half a point of tolerance for antialiasing).
        bool whole(const QSizeF& device) const
        {
            const QRectF s = shown(device);
            return !text.endsWith(QChar(0x2026)) && s.width() >= box.width() - 0.5 && s.height() >= box.height() - 1.5;
        }
    };

    explicit TextRecorder(QSize size) : size_(size), engine_(this) {}

    // Renders `widget` with its children and returns what it drew.
    static QList<Text> texts(QWidget& widget)
    {
        TextRecorder device(widget.size());
        widget.render(&device, QPoint(), QRegion(), QWidget::DrawChildren);
        return device.texts_;
    }
    // The first recorded text equal to `text` or starting with its first `prefix` characters
    // (a cut "Nothing play…" for "Nothing playing").
    static std::optional<Text> find(const QList<Text>& texts, const QString& text, int prefix = 4)
    {
        for (const Text& t : texts)
            if (t.text == text)
                return t;
        for (const Text& t : texts)
            if (t.text.size() >= 1 && text.startsWith(t.text.left(std::min<qsizetype>(prefix, t.text.size()))))
                return t;
        return std::nullopt;
    }

    // Whether `expected` shows whole: the texts drawn whole, in drawing order and joined by
    // spaces (a text broken over lines is drawn line by line), hold it.
    static bool showsWhole(const QList<Text>& texts, const QString& expected, const QSizeF& device)
    {
        QStringList shown;
        for (const Text& t : texts)
            if (t.whole(device))
                shown << t.text.simplified();
        return shown.join(QLatin1Char(' ')).contains(expected.simplified());
    }
    // What was drawn, for a failure's message.
    static QString describe(const QList<Text>& texts, const QSizeF& device)
    {
        QStringList out;
        for (const Text& t : texts)
            out << QStringLiteral("\"%1\"%2").arg(t.text, t.whole(device) ? QString() : QStringLiteral(" (cut)"));
        return out.join(QStringLiteral(", "));
    }

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmNumColors: return 0x7fffffff;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* owner) : QPaintEngine(QPaintEngine::AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            const QString text = item.text();
            if (text.trimmed().isEmpty())
                return;
            const QFontMetricsF fm(item.font());
            const QTransform world = painter()->deviceTransform();
            const QRectF local(p.x(), p.y() - fm.ascent(), fm.horizontalAdvance(text), fm.ascent() + fm.descent());
            Text t{text, item.font(), world.mapRect(local), std::nullopt};
            if (painter()->hasClipping())
                t.clip = world.mapRect(painter()->clipBoundingRect());
            owner_->texts_.append(t);
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder* owner_;
    };

    QSize size_;
    mutable Engine engine_;
    QList<Text> texts_;
};
