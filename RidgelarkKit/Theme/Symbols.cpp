/*
 * Turns symbol names into ligature names of an icon font and draws them. A fixed table gives the
 * ligature, with one default for names it lacks. paint() looks for a laid-out text by name and
 * whole pixel size, builds it from glyph() and font() when there is none, and draws it centred;
 * icon() does the same on a fresh pixmap. The laid-out texts sit in two static caches inside
 * paint(), shared by its callers without a lock, so drawing belongs on one thread.
 */
#include "Theme/Symbols.h"

#include "Platform/Core/CheckedConversion.h"
#include "Platform/Process/MemoryRelease.h"
#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QStaticText>

namespace {

const QHash<QString, QString>& table()
{
    // Built once, on the first lookup. Several names may share a ligature, as "gearshape" and
    // "gearshape.fill" do, so the table cannot be read backwards.
    static const QHash<QString, QString> t = {
        // shell
        {"rectangle.topthird.inset.filled", "web_asset"},
        {"plus", "add"},
        {"pin", "push_pin"},
        {"pin.fill", "push_pin"},
        {"gearshape", "settings"},
        {"gearshape.fill", "settings"},
        {"power", "power_settings_new"},
        {"gauge", "speed"},
        {"arrow.down.asymmetric.and.arrow.up.asymmetric", "import_export"},
        {"paperplane", "send"},
        {"chevron.left", "chevron_left"},
        {"chevron.right", "chevron_right"},
        {"chevron.down", "expand_more"},
        {"chevron.up", "expand_less"},
        {"moon.fill", "dark_mode"},
        {"moon.stars.fill", "nightlight"},
        {"mic.fill", "mic"},
        {"mic.slash.fill", "mic_off"},
        {"questionmark.circle", "help_outline"},
        {"questionmark", "question_mark"},
        {"xmark", "close"},
        {"xmark.circle.fill", "cancel"},
        {"checkmark", "check"},
        {"checkmark.circle.fill", "check_circle"},
        {"checkmark.seal.fill", "verified"},
        {"circle", "radio_button_unchecked"},
        {"circle.fill", "circle"},
        {"minus", "remove"},
        {"minus.circle.fill", "remove_circle"},
        {"plus.circle.fill", "add_circle"},
        {"plus.square", "add_box"},
        {"square.grid.2x2", "grid_view"},
        {"square.stack.3d.up", "layers"},
        {"slider.horizontal.3", "tune"},
        {"paintpalette", "palette"},
        {"paintpalette.fill", "palette"},
        {"character.bubble", "translate"},
        {"cursorarrow.motionlines", "ads_click"},
        {"hand.tap", "touch_app"},
        {"hand.draw", "gesture"},
        {"sparkles", "auto_awesome"},
        {"arrow.clockwise", "refresh"},
        {"arrow.counterclockwise", "undo"},
        {"arrow.down", "arrow_downward"},
        {"arrow.up", "arrow_upward"},
        {"arrow.up.right", "north_east"},
        {"arrow.down.right", "south_east"},
        {"arrow.left.arrow.right", "swap_horiz"},
        {"arrow.triangle.2.circlepath", "sync"},
        {"arrow.down.circle", "download"},
        {"arrow.left.and.right.righttriangle.left.righttriangle.right.fill", "width_full"},
        {"exclamationmark.triangle.fill", "warning"},
        // heads-up display
        {"speaker.slash.fill", "volume_off"},
        {"speaker.wave.1.fill", "volume_mute"},
        {"speaker.wave.2", "volume_down"},
        {"speaker.wave.2.fill", "volume_down"},
        {"speaker.wave.3.fill", "volume_up"},
        {"sun.min.fill", "brightness_low"},
        {"sun.max", "light_mode"},
        {"sun.max.fill", "brightness_high"},
        // time
        {"clock", "schedule"},
        {"clock.fill", "schedule"},
        {"clock.circle", "watch_later"},
        {"globe", "public"},
        {"calendar", "calendar_today"},
        {"calendar.badge.clock", "event"},
        {"hourglass", "hourglass_empty"},
        {"timer", "timer"},
        {"stopwatch", "timer"},
        {"chart.pie.fill", "pie_chart"},
        {"brain.head.profile", "psychology"},
        // weather, sun and moon
        {"cloud.fill", "cloud"},
        {"cloud.sun.fill", "wb_cloudy"},
        {"cloud.moon.fill", "nights_stay"},
        {"cloud.fog.fill", "foggy"},
        {"cloud.drizzle.fill", "grain"},
        {"cloud.rain.fill", "umbrella"},
        {"cloud.heavyrain.fill", "thunderstorm"},
        {"cloud.snow.fill", "ac_unit"},
        {"cloud.bolt.fill", "flash_on"},
        {"cloud.bolt.rain.fill", "thunderstorm"},
        {"wind", "air"},
        {"sunrise.fill", "wb_sunny"},
        {"sunset.fill", "wb_twilight"},
        {"sun.and.horizon.fill", "wb_twilight"},
        {"location.magnifyingglass", "travel_explore"},
        {"terminal", "terminal"},
        {"thermometer.medium", "thermostat"},
        // system
        {"battery.100", "battery_full"},
        {"bolt.fill", "bolt"},
        {"cross.case", "medical_services"},
        {"cross.case.fill", "medical_services"},
        {"cpu", "memory"},
        {"chart.xyaxis.line", "show_chart"},
        {"chart.line.uptrend.xyaxis", "trending_up"},
        {"gauge.with.dots.needle.33percent", "speed"},
        {"info.circle", "info"},
        {"macbook", "laptop_mac"},
        {"network", "lan"},
        {"wifi", "wifi"},
        {"internaldrive", "storage"},
        {"waveform", "graphic_eq"},
        {"ear", "hearing"},
        // markets
        {"bitcoinsign.circle", "currency_bitcoin"},
        {"dollarsign.arrow.circlepath", "currency_exchange"},
        // media and tools
        {"music.note", "music_note"},
        {"play.fill", "play_arrow"},
        {"play.circle.fill", "play_circle"},
        {"pause.fill", "pause"},
        {"stop.fill", "stop"},
        {"forward.fill", "fast_forward"},
        {"backward.fill", "fast_rewind"},
        {"doc.on.clipboard", "content_paste"},
        {"doc.on.doc", "content_copy"},
        {"square.and.arrow.up", "ios_share"},
        {"tray.and.arrow.down", "move_to_inbox"},
        {"tray.full", "inbox"},
        {"macwindow.badge.plus", "add_to_queue"},
        {"square.grid.3x3", "apps"},
        {"bolt.horizontal", "bolt"},
        {"note.text", "sticky_note_2"},
        {"pencil", "edit"},
        {"plusminus", "calculate"},
        {"scalemass", "scale"},
        {"switch.2", "toggle_on"},
        {"rectangle.split.2x1", "vertical_split"},
        {"camera.fill", "photo_camera"},
        {"arrow.left.and.right.righttriangle.left.righttriangle.right", "flip"},
        {"calculator", "calculate"},
        {"ruler", "straighten"},
        {"trash", "delete"},
        // wellness
        {"checklist", "checklist"},
        {"lock.shield.fill", "enhanced_encryption"},
        {"key.fill", "key"},
        {"wind.circle", "self_improvement"},
        {"eye", "visibility"},
        {"eye.fill", "visibility"},
        {"eye.slash.fill", "visibility_off"},
        {"drop.fill", "water_drop"},
        {"cup.and.saucer", "local_cafe"},
        {"cup.and.saucer.fill", "local_cafe"},
        {"die.face.5.fill", "casino"},
        {"arrow.2.squarepath", "cached"},
    };
    return t;
}

// The icon font is an installed font: the font configuration finds it wherever the system's and
// the user's data folders keep it (the fonts package puts it under /usr/share/fonts).
QString family()
{
    return QStringLiteral("Material Icons");
}

} // namespace

namespace Symbols {

QString glyph(const QString& name)
{
    return table().value(name, QStringLiteral("help_outline"));
}

// The result of glyph() cannot tell an unknown name from a known one, because
// "questionmark.circle" also maps to the default ligature; this can.
bool has(const QString& name)
{
    return table().contains(name);
}

QStringList names()
{
    // The keys come from a hash, so their order is not fixed; sort them where order matters.
    return table().keys();
}

QFont font(double pixelSize)
{
    QFont f(family());
    // Qt does not accept a pixel size of zero or less, hence the lower bound of 1.
    f.setPixelSize(CheckedConversion::clampedInt(pixelSize, 1, 100000, 1));
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color, double pixelSize)
{
    // A symbol is a ligature of the font: shaping its name is the costly part, so each symbol is
    // laid out once per size and kept (a bounded number of them; tiles use a few dozen).
    struct LaidOut {
        // Kept with the text because the layout holds only for the font it was prepared with.
        QFont font;
        QStaticText text;
        QSizeF box; // one line of the font, as wide as the symbol
    };
    // Each entry has the default cost of 1, so the limit is 512 entries; beyond it the least
    // recently used are deleted.
    static QCache<QString, LaidOut> cache(512);
    // Set aside by a release under way (MemoryRelease::ageKept), served until it ends.
    static QCache<QString, LaidOut> aged(512);
    // Registered on the first paint, with three functions: drop everything, set the current
    // entries aside, and drop what is still set aside. An entry painted between the second and the
    // third moves back to the main cache and survives. If 30 are set aside and 12 of them are
    // painted, the third frees the other 18.
    static const MemoryRelease::KeptStore forget(
        [] {
            cache.clear();
            aged.clear();
        },
        [] {
            // Leftovers of an earlier round go first, so only entries of this round are held here.
            aged.clear();
            // keys() returns a list of its own, so taking entries out during the loop does not
            // disturb it. take() gives up ownership and insert() passes it on, so nothing is laid
            // out again.
            for (const QString& key : cache.keys())
                aged.insert(key, cache.take(key));
        },
        [] { aged.clear(); });
    const int size = CheckedConversion::clampedInt(pixelSize, 1, 100000, 1);
    // The separator keeps name and size apart: without it, "a1" at size 2 and "a" at size 12 would
    // both give "a12". The colour is not part of the key, since the pen supplies it when drawing,
    // and one layout serves every colour.
    const QString key = name + QChar(0x1f) + QString::number(size);
    LaidOut* entry = cache.object(key);
    // An entry that was set aside is taken back into use here, which keeps it from being dropped
    // at the end of the release.
    if (!entry && (entry = aged.take(key)))
        cache.insert(key, entry);
    if (!entry) {
        // An unknown name is laid out with the default ligature, but stored under its own key.
        entry = new LaidOut{font(size), QStaticText(glyph(name)), {}};
        // Spares Qt the check whether the text is markup, which the default format makes.
        entry->text.setTextFormat(Qt::PlainText);
        // Must come before the size is read below: until then the text is not measured in this
        // font.
        entry->text.prepare(QTransform(), entry->font);
        entry->box = QSizeF(entry->text.size().width(), QFontMetricsF(entry->font).height());
        // The cache owns the entry from here on. insert() deletes at once an object that costs
        // more than the whole limit; at cost 1 that cannot happen, so the pointer stays good for
        // the drawing below. No other insertion may come in between, as it could push this entry
        // out.
        cache.insert(key, entry);
    }
    // The painter is the caller's, so its font and pen are put back afterwards.
    painter.save();
    // Has to be the font the text was prepared with; another one would make Qt lay it out again on
    // drawing.
    painter.setFont(entry->font);
    painter.setPen(color);
    // Centred in `rect`, as one line of the font is.
    painter.drawStaticText(QPointF(rect.center().x() - entry->box.width() / 2, rect.center().y() - entry->box.height() / 2),
                           entry->text);
    painter.restore();
}

QIcon icon(const QString& name, const QColor& color, int size)
{
    QPixmap pm(size, size);
    // A new pixmap has undefined contents, so it is cleared before the symbol is drawn over it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Four fifths of the side leaves a margin around the symbol: 25.6 is asked for at a size of
    // 32, about 3 pixels short on each side.
    paint(p, QRectF(0, 0, size, size), name, color, size * 0.8);
    // Painting ends before the icon takes its copy, so no painter is still open on the shared
    // pixmap.
    p.end();
    return QIcon(pm);
}

} // namespace Symbols
