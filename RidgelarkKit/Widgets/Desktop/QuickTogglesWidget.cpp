/*
 * Keeps the state of the system toggles in a store and draws them as buttons. A click flips the
 * store's flag at once, so the tile repaints without waiting, and the system request answers later
 * through a callback that confirms the state or puts it back. Flag changes go through one setter,
 * which signals the tile to repaint. Painting records a tap area with its action for each enabled
 * button, and the mouse handlers pick from those areas by index.
 */
#include "Widgets/Desktop/QuickTogglesWidget.h"

#include "Platform/Sound/SoundPlayer.h"
#include "Platform/Freedesktop/SystemSwitches.h"
#include "Theme/Colors.h"
#include "Theme/Symbols.h"
#include "Theme/Theme.h"
#include "Widgets/Desktop/DesktopContext.h"
#include "Widgets/Kit/TileText.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <vector>

// ----------------------------------------------------------------------------------------------
// Store

QuickTogglesStore::QuickTogglesStore(SystemSwitches& switches, SoundPlayer& sound, QObject* parent)
    : QObject(parent), switches_(switches), sound_(sound)
{
}

QuickTogglesStore::~QuickTogglesStore()
{
    // A hold still kept here is given back, so the display is not held awake after the store is
    // gone.
    if (cookie_)
        switches_.releaseDisplay(*cookie_);
}

bool QuickTogglesStore::darkModeAvailable()
{
    // Asked once and remembered for the store's lifetime; the optional tells "not asked yet" from
    // "no".
    if (!darkAvailable_)
        darkAvailable_ = switches_.darkModeWritable();
    return *darkAvailable_;
}

void QuickTogglesStore::set(bool& flag, bool value)
{
    // Setting a flag to the value it has emits nothing, so re-reading unchanged states causes no
    // repaint.
    if (flag == value)
        return;
    flag = value;
    emit changed();
}

void QuickTogglesStore::updateStates()
{
    // Both reads answer through callbacks, so the flags may still be old when this returns. A
    // reading that fails leaves its flag alone.
    switches_.readDarkMode(this, [this](std::optional<bool> dark) {
        if (dark)
            set(dark_, *dark);
    });
    switches_.readMuted(this, [this](std::optional<bool> muted) {
        // An output whose state cannot be read keeps the state last known.
        if (muted)
            set(muted_, *muted);
    });
}

void QuickTogglesStore::toggleCaffeine()
{
    // The number ties each answer to the toggle that asked for it. Turned on (request 1) and off
    // (2) before the answer comes, the tile is off with no cookie to release; when answer 1
    // arrives, 1 is not 2, so its cookie is released and the flag stays as it is.
    const quint64 request = ++caffeineRequest_;
    if (!caffeine_) {
        set(caffeine_, true);
        switches_.holdDisplayAwake(QStringLiteral("Ridgelark Caffeine"), this, [this, request](std::optional<quint32> cookie) {
            if (request != caffeineRequest_) {
                // Turned off (or on again) while the request ran: give this one back.
                if (cookie)
                    switches_.releaseDisplay(*cookie);
                return;
            }
            // The hold was refused, so the button goes back to off.
            if (!cookie) {
                set(caffeine_, false);
                return;
            }
            cookie_ = cookie;
        });
        return;
    }
    set(caffeine_, false);
    if (cookie_)
        switches_.releaseDisplay(*cookie_);
    // Emptied after the release, so neither the next switch-off nor the destructor releases the
    // same cookie twice.
    cookie_.reset();
}

void QuickTogglesStore::toggleDarkMode()
{
    if (!darkModeAvailable())
        return;
    // Captured by the callback so that a failed change can be undone. The states are read again
    // either way, so the flag ends up following what the system reports.
    const bool before = dark_;
    set(dark_, !before);
    switches_.setDarkMode(!before, this, [this, before](bool ok) {
        if (!ok)
            set(dark_, before);
        updateStates();
    });
}

void QuickTogglesStore::toggleMute()
{
    // Works like the dark mode toggle, but without asking first whether the setting can be
    // changed.
    const bool before = muted_;
    set(muted_, !before);
    switches_.setMuted(!before, this, [this, before](bool ok) {
        if (!ok)
            set(muted_, before);
        updateStates();
    });
}

void QuickTogglesStore::emptyTrash()
{
    // One emptying at a time: further clicks do nothing until the answer arrives. The flag is
    // cleared on failure too, so the user can try again, but the sound marks success only.
    if (emptying_)
        return;
    emptying_ = true;
    switches_.emptyTrash(this, [this](bool ok) {
        emptying_ = false;
        if (ok)
            sound_.play(QString::fromLatin1(kTrashSound));
    });
}

// ----------------------------------------------------------------------------------------------
// Descriptor

WidgetMetadata QuickTogglesWidget::metadata()
{
    WidgetMetadata m;
    m.kind = QStringLiteral("quicktoggles");
    m.displayName = QStringLiteral("System Toggles");
    m.symbol = sym("switch.2");
    m.allowedSizes = {WidgetSize::small, WidgetSize::wide, WidgetSize::large};
    m.defaultSize = WidgetSize::wide;
    m.refresh = RefreshCadence::never();
    m.hasSettings = false;
    return m;
}

WidgetDefinition QuickTogglesWidget::definition()
{
    WidgetDefinition d;
    d.metadata = metadata();
    d.makeView = makeViewOf<QuickTogglesView>();
    return d;
}

// ----------------------------------------------------------------------------------------------
// Tile

QuickTogglesView::QuickTogglesView(const TileContext& env, WidgetSize size, std::optional<WidgetInstance> instance,
                                   QWidget* parent)
    : TileView(env, size, std::move(instance), parent)
{
    // update() has several overloads, so the one without arguments has to be picked for the
    // connection.
    if (QuickTogglesStore* s = store())
        connect(s, &QuickTogglesStore::changed, this, qOverload<>(&QWidget::update));
}

QuickTogglesStore* QuickTogglesView::store() const
{
    return desktopOf(env()).quickToggles;
}

void QuickTogglesView::appeared()
{
    // The system's settings can change while the tile is not shown, so they are read afresh when
    // it appears.
    if (QuickTogglesStore* s = store())
        s->updateStates();
}

void QuickTogglesView::mousePressEvent(QMouseEvent* event)
{
    // The press only notes which area was hit; the action runs on release. A preview takes no
    // clicks.
    if (!isPreview() && click_.press(event, taps_.indexAt(event->position())))
        return;
    TileView::mousePressEvent(event);
}

void QuickTogglesView::mouseReleaseEvent(QMouseEvent* event)
{
    if (const std::optional<int> area = click_.release(event, taps_.indexAt(event->position()))) {
        // The index refers to the areas of the latest paint. A repaint between press and release
        // rebuilds them in the same order, so it still means the same button as long as the same
        // buttons are enabled.
        taps_.run(*area);
        return;
    }
    TileView::mouseReleaseEvent(event);
}

void QuickTogglesView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The areas are added anew below; without this each paint would append another set.
    taps_.clear();
    const Theme& t = theme();
    QuickTogglesStore* s = store();
    const bool caffeine = s && s->caffeineActive();
    const QRectF bounds = rect();

    struct Item {
        QString title;
        QString symbol;
        bool active;
        bool enabled;
        std::function<void()> action;
    };
    const auto fill = [&](bool active) { return active ? t.accent.color() : Colors::white(0.08); };
    const auto ink = [&](bool active) { return active ? QColor(Qt::white) : t.textPrimary.color(); };

    if (tileSize() == WidgetSize::small) {
        const double circle = 32, gap = 4, label = 12;
        // Circle, gap and label make a block of 32 + 4 + 12 = 48, centred as a whole.
        const double top = bounds.center().y() - (circle + gap + label) / 2;
        const QRectF c(bounds.center().x() - circle / 2, top, circle, circle);
        p.setPen(Qt::NoPen);
        p.setBrush(fill(caffeine));
        p.drawEllipse(c);
        Symbols::paint(p, c, caffeine ? sym("cup.and.saucer.fill") : sym("cup.and.saucer"), ink(caffeine), 14);
        TileText::drawLine(p, QRectF(bounds.left(), c.bottom() + gap, bounds.width(), label), QStringLiteral("Caffeine"),
                           TileText::font(9, QFont::Bold), t.textSecondary.color(), Qt::AlignCenter);
        // The small size has a single button, so the whole tile is its tap area.
        taps_.add(bounds, [s] {
            if (s)
                s->toggleCaffeine();
        });
        return;
    }

    const bool dark = s && s->darkModeActive();
    const bool muted = s && s->mutedActive();
    // The order matters: without a store, or in a preview, the button is drawn as enabled and the
    // system is not asked.
    const bool darkAvailable = !s || isPreview() || s->darkModeAvailable();
    const Item items[] = {
        {QStringLiteral("Caffeine"), caffeine ? sym("cup.and.saucer.fill") : sym("cup.and.saucer"), caffeine, true,
         [s] { if (s) s->toggleCaffeine(); }},
        {QStringLiteral("Dark Mode"), dark ? sym("moon.fill") : sym("sun.max"), dark, darkAvailable,
         [s] { if (s) s->toggleDarkMode(); }},
        {QStringLiteral("Mute"), muted ? sym("speaker.slash.fill") : sym("speaker.wave.2"), muted, true,
         [s] { if (s) s->toggleMute(); }},
        {QStringLiteral("Trash"), sym("trash"), false, true, [s] { if (s) s->emptyTrash(); }},
    };
    const double gap = 2, circle = 26, inner = 4;
    // Four columns share what three gaps leave: a tile 166 wide gives (166 - 6) / 4 = 40 each,
    // starting at 0, 42, 84 and 126.
    const double width = (bounds.width() - gap * 3) / 4;
    // The labels keep one size; one too long for its column ("Dark Mode") takes a second line
    // instead of shrinking below its neighbours.
    const QFont labelFont = TileText::font(8, QFont::DemiBold);
    std::vector<TileText::Wrapped> labels;
    // The tallest label sets the height for all columns, so the circles stay on one line even if a
    // single label wraps.
    double label = 0;
    for (const Item& item : items) {
        labels.push_back(TileText::wrap(item.title, labelFont, width, 2));
        label = std::max(label, labels.back().height());
    }
    const double top = bounds.center().y() - (circle + inner + label) / 2;
    for (int i = 0; i < 4; ++i) {
        const Item& item = items[i];
        const QRectF column(bounds.left() + i * (width + gap), bounds.top(), width, bounds.height());
        p.setOpacity(item.enabled ? 1.0 : 0.4);
        const QRectF c(column.center().x() - circle / 2, top, circle, circle);
        p.setPen(Qt::NoPen);
        p.setBrush(fill(item.active));
        p.drawEllipse(c);
        Symbols::paint(p, c, item.symbol, ink(item.active), 11);
        TileText::drawWrapped(p, QRectF(column.left(), c.bottom() + inner, column.width(), label), labels[size_t(i)],
                              t.textSecondary.color(), Qt::AlignHCenter | Qt::AlignTop);
        p.setOpacity(1.0);
        // The tap area is the whole column, not just the circle. A disabled button is drawn faded
        // and adds no area, which moves the later indices: without dark mode, Mute is area 1
        // instead of 2.
        if (item.enabled)
            taps_.add(column, item.action);
    }
}
