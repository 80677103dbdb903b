/*
 * Draws a random password character by character from a fixed alphabet and shows it on a tile that
 * repaints itself after each change. A new password replaces the old one whenever the length or
 * the symbols switch really changes, on the refresh icon, and a moment after a tap on the small
 * tile. Painting also registers the tap areas, so a press is matched against the layout of the
 * last paint. The copied flag and the icon scale are shared by copying, regenerating and painting;
 * regenerating resets both.
 */
#include "Widgets/Tools/PasswordGeneratorWidget.h"

#include "Platform/WindowSystem/Clipboard.h"
#include "Platform/Time/Scheduler.h"
#include "Theme/AppearanceSettings.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Kit/TileText.h"

#include <QMouseEvent>
#include <QPainter>

// ----------------------------------------------------------------------------------------------
// Generator

QString PasswordGenerator::pool(bool symbols)
{
    // The letters leave out I, O and l and the digits leave out 0 and 1, so the pool holds 49 + 8
    // = 57 characters, or 68 with the 11 symbols. Its size is the bound that make() passes to
    // uniform().
    QString chars = QString::fromLatin1(kLetters) + QString::fromLatin1(kDigits);
    if (symbols)
        chars += QString::fromLatin1(kSymbols);
    return chars;
}

// Scales a 64-bit word to the range 0 to bound - 1 without the bias of a plain modulo. It may call
// `words` more than once, so the number of words used per character is not fixed.
std::uint64_t PasswordGenerator::uniform(std::uint64_t bound, const Words& words)
{
    // The 128-bit product is read as a fixed-point number: the high 64 bits are the index and the
    // low 64 bits the fraction. With bound 68 the word 2^63 + 1 gives 34 * 2^64 + 68, so index 34
    // and low part 68, which is accepted at once.
    unsigned __int128 product = static_cast<unsigned __int128>(words()) * bound;
    auto low = static_cast<std::uint64_t>(product);
    // Rejection can only be needed when the low part is below the bound, so the costly division is
    // skipped for nearly every word.
    if (low < bound) {
        // The unsigned subtraction wraps to 2^64 - bound on purpose. For bound 68 the threshold is
        // 52: the word 2^63 gives low part 0, which is below 52, and is drawn again. After that
        // each index is reached by the same number of words.
        const std::uint64_t threshold = (0 - bound) % bound; // (2^64 - bound) mod bound
        while (low < threshold) {
            product = static_cast<unsigned __int128>(words()) * bound;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<std::uint64_t>(product >> 64);
}

// Each character takes its own uniform() draw, so repeats are possible and no kind of character is
// guaranteed to appear.
QString PasswordGenerator::make(int length, bool symbols, const Words& words)
{
    const QString chars = pool(symbols);
    QString out;
    // The clamp keeps a negative length away from reserve(); the loop then does not run and the
    // result is empty.
    out.reserve(std::max(length, 0));
    for (int i = 0; i < length; ++i)
        out.append(chars.at(qsizetype(uniform(std::uint64_t(chars.size()), words))));
    return out;
}

// Only the length counts here; the symbols switch does not change the label. With the stepper's
// steps of 2, 16 gives "Good" and 18 gives "Strong".
QString PasswordGenerator::strength(int length)
{
    return length < 18 ? QStringLiteral("Good") : QStringLiteral("Strong");
}

// ----------------------------------------------------------------------------------------------
// Descriptor

WidgetMetadata PasswordGeneratorWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("password_generator");
    m.displayName = QStringLiteral("Passwords");
    m.symbol = sym("key.fill");
    // paintEvent() has a layout of its own for small and for wide; large and wideTall share the
    // full one with the bottom row.
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large, WidgetSize::wideTall};
    m.defaultSize = WidgetSize::wide;
    // The password changes through the view's own actions, so no periodic refresh is asked for.
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition PasswordGeneratorWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<PasswordGeneratorView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

PasswordGeneratorView::PasswordGeneratorView(const TileContext& env, WidgetSize size,
                                             std::optional<WidgetInstance> instance, QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    // The in-class defaults of length_ and symbols_ are already set here, so the first password
    // has 18 characters from the 68-character pool.
    password_ = PasswordGenerator::make(length_, symbols_, words());
}

PasswordGeneratorView::~PasswordGeneratorView() = default;

// The returned function holds its own copy of the random source handle and does not capture the
// view.
PasswordGenerator::Words PasswordGeneratorView::words() const
{
    return [random = env().random] { return random->word(); };
}

// Resets everything that belonged to the previous password, so "Copied" never stays next to a
// password that was not copied.
void PasswordGeneratorView::regenerate()
{
    password_ = PasswordGenerator::make(length_, symbols_, words());
    copied_ = false;
    // The spring is stopped before the scale is reset; a spring still running would write its next
    // value over the 1.0.
    iconSpring_.stop();
    iconScale_ = 1.0;
    update();
}

// Marks the current password as copied until the next regenerate(). It leaves the password itself
// alone, so a repeated copy yields the same text.
void PasswordGeneratorView::copy()
{
    if (env().clipboard)
        env().clipboard->writeSecret(password_);
    copied_ = true;
    // Only a visible small tile animates the icon, since the other layouts do not use iconScale_.
    // Otherwise the scale goes straight to its end value, and a small tile shown later has the
    // right size.
    if (tileSize() == WidgetSize::small && isVisible())
        iconSpring_.animate(iconScale_, 1.12, 0.25, 0.72, [this](double v) {
            iconScale_ = v;
            update();
        });
    else
        iconScale_ = 1.12;
    update();
}

// The copy comes first, so the clipboard gets the password that was current at the tap and the
// replacement appears only after "Copied" has been seen.
void PasswordGeneratorView::copyAndRefresh()
{
    copy();
    // The view keeps the handle of the pending step. A second tap within the delay puts a new
    // handle in its place.
    refresh_ = env().scheduler->after(0.35, [this] { regenerate(); });
}

void PasswordGeneratorView::stepLength(int direction)
{
    // The clamp makes a step past either end a no-op: at 10 a step down gives 8, clamped back to
    // 10, and the existing password and its copied state are kept.
    const int next = std::clamp(length_ + direction * PasswordGenerator::kLengthStep, PasswordGenerator::kMinLength,
                                PasswordGenerator::kMaxLength);
    if (next == length_)
        return;
    length_ = next;
    regenerate();
}

void PasswordGeneratorView::setSymbols(bool on)
{
    // Setting the same value again must not throw away the current password.
    if (on == symbols_)
        return;
    symbols_ = on;
    regenerate();
}

void PasswordGeneratorView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The areas are rebuilt with each paint, in step with the branch drawn below; without the
    // clear, those of earlier paints would pile up.
    taps_.clear();
    const Theme& t = theme();
    const QRectF r = QRectF(rect());
    const QColor primary = t.textPrimary.color(), secondary = t.textSecondary.color(), accent = t.accent.color();
    const QColor green = QColor::fromRgbF(0.2f, 0.78f, 0.35f);

    if (tileSize() == WidgetSize::small) {
        // With reduced motion the icon is drawn at its plain size even though copy() changes
        // iconScale_; the symbol and colour still show the copied state.
        const double scale = copied_ && !AppearanceSettings::reducesMotion(env().appearance) ? iconScale_ : 1.0;
        const double icon = 22 * scale;
        // Centres icon, 5-point gap and 12-point label as one block, 39 points high at scale 1. It
        // is worked out from the scaled icon, so the block stays centred while the spring runs.
        const double top = r.center().y() - (icon + 5 + 12) / 2;
        Symbols::paint(p, QRectF(r.center().x() - icon, top, 2 * icon, icon),
                       copied_ ? sym("checkmark.seal.fill") : sym("key.fill"), copied_ ? green : accent, icon);
        TileText::drawLine(p, QRectF(r.left(), top + icon + 5, r.width(), 12),
                           copied_ ? QStringLiteral("Copied") : QStringLiteral("Pass"),
                           TileText::font(9, QFont::Bold, Fonts::Design::rounded), secondary, Qt::AlignCenter);
        taps_.add(r, [this] { copyAndRefresh(); });
        return;
    }

    const bool wide = tileSize() == WidgetSize::wide;
    const double spacing = wide ? 4 : 9;
    const double passwordSize = wide ? 12 : 14;
    // The tile's own padding frames the content; a small inset keeps the pills and the copy button
    // of the two-cell-wide tile apart.
    const double inset = 4;
    const double w = r.width() - 2 * inset;
    const double headerH = wide ? 12 : 14, fieldH = passwordSize + (wide ? 8 : 14), controlsH = wide ? 12 : 14,
                 pillsH = 28;
    // Total height of the rows, 52 points on the wide tile and 14 + 9 + 28 + 9 + 14 + 9 + 28 = 111
    // on the larger ones. It has to match the steps added to y below, or the block is no longer
    // centred.
    const double content = headerH + spacing + fieldH + spacing + controlsH + (wide ? 0 : spacing + pillsH);
    // On a tile lower than the content the block starts at the top edge instead of above it.
    double y = std::max(0.0, (r.height() - content) / 2);

    // Header
    Symbols::paint(p, QRectF(inset, y, 14, headerH), sym("key.fill"), secondary, 11);
    TileText::drawLine(p, QRectF(inset + 17, y, w - 40, headerH), QStringLiteral("Password"),
                       TileText::font(11, QFont::DemiBold, Fonts::Design::rounded), secondary);
    const QRectF regen(inset + w - 16, y - 1, 16, 16);
    Symbols::paint(p, regen, sym("arrow.clockwise"), accent, 10);
    // The 16-point icon gets a 24-point tap area.
    taps_.add(regen.adjusted(-4, -4, 4, 4), [this] { regenerate(); });
    y += headerH + spacing;

    // Password field
    const QRectF field(inset, y, w, fieldH);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0, 0, 0, 0.18f));
    p.drawRoundedRect(field, 7, 7);
    TileText::drawLine(p, field.adjusted(8, 0, -8, 0), password_,
                       TileText::font(passwordSize, QFont::DemiBold, Fonts::Design::monospaced), primary,
                       Qt::AlignLeft | Qt::AlignVCenter, 0.55);
    taps_.add(field, [this] { copy(); });
    y += fieldH + spacing;

    // Controls: the stepper (− length +) and the symbols box.
    const QFont controlFont = TileText::font(10, QFont::Medium);
    const QRectF minus(inset, y, 14, controlsH), plus(inset + 40, y, 14, controlsH);
    // At the limit the sign is only dimmed; its tap area stays, and stepLength() ignores the tap.
    Symbols::paint(p, minus, sym("minus"), length_ > PasswordGenerator::kMinLength ? secondary : t.textSecondary.color(0.3), 10);
    TileText::drawLine(p, QRectF(inset + 14, y, 26, controlsH), QString::number(length_), controlFont, secondary,
                       Qt::AlignCenter);
    Symbols::paint(p, plus, sym("plus"), length_ < PasswordGenerator::kMaxLength ? secondary : t.textSecondary.color(0.3), 10);
    taps_.add(minus, [this] { stepLength(-1); });
    taps_.add(plus, [this] { stepLength(1); });
    const QRectF box(inset + 64, y + 1, 12, 12);
    p.setPen(QPen(secondary, 1));
    p.setBrush(symbols_ ? accent : Qt::transparent);
    p.drawRoundedRect(box, 3, 3);
    if (symbols_)
        Symbols::paint(p, box, sym("checkmark"), Qt::white, 10);
    TileText::drawLine(p, QRectF(box.right() + 4, y, 60, controlsH), QStringLiteral("Symbols"), controlFont, secondary);
    // The area covers the box and its caption, so both toggle the switch.
    taps_.add(QRectF(box.left(), y, 80, controlsH), [this] { setSymbols(!symbols_); });
    y += controlsH + spacing;
    if (wide)
        return;

    // Bottom row: two pills and the copy button.
    const auto pill = [&](double x, const QString& title, const QString& value, const QColor& tint) {
        const QFont valueFont = TileText::font(10, QFont::Bold, Fonts::Design::rounded);
        // The wider of value and title sets the width, with 5 points of padding on each side. The
        // width is returned so that the caller can place the next pill.
        const double pw = std::max(QFontMetricsF(valueFont).horizontalAdvance(value),
                                   QFontMetricsF(TileText::font(7, QFont::Bold)).horizontalAdvance(title)) + 10;
        const QRectF box(x, y, pw, pillsH);
        QColor fill = tint;
        fill.setAlphaF(0.14f);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(box, pillsH / 2, pillsH / 2);
        TileText::drawLine(p, QRectF(x + 5, y + 4, pw - 10, 9), title, TileText::font(7, QFont::Bold), secondary);
        TileText::drawLine(p, QRectF(x + 5, y + 13, pw - 10, 12), value, valueFont, primary);
        return pw;
    };
    double x = inset;
    x += pill(x, QStringLiteral("Length"), QString::number(length_), accent) + 4;
    pill(x, QStringLiteral("Entropy"), PasswordGenerator::strength(length_), green);
    const QString label = copied_ ? QStringLiteral("Copied") : QStringLiteral("Copy");
    const QFont copyFont = TileText::font(10, QFont::Bold);
    const double lw = QFontMetricsF(copyFont).horizontalAdvance(label);
    // The button is anchored at the right edge, so it grows to the left when "Copy" becomes
    // "Copied". The extra 16 points hold the icon and its gap.
    const QRectF copyBox(inset + w - lw - 16, y, lw + 16, pillsH);
    const QColor copyColor = copied_ ? green : accent;
    Symbols::paint(p, QRectF(copyBox.left(), y, 12, pillsH), copied_ ? sym("checkmark") : sym("doc.on.doc"), copyColor, 10);
    TileText::drawLine(p, QRectF(copyBox.left() + 15, y, lw + 2, pillsH), label, copyFont, copyColor);
    taps_.add(copyBox, [this] { copy(); });
}

void PasswordGeneratorView::mousePressEvent(QMouseEvent* event)
{
    // A preview does not act on taps. Presses that hit no area go to the base class.
    if (!isPreview() && taps_.tap(event->position()))
        event->accept();
    else
        TileView::mousePressEvent(event);
}
