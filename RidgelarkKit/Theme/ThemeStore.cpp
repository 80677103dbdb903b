/*
 * Loads the theme and glass strength once at construction, then handles each change in the same
 * order: assign the member, emit the signal, store the value. Preset choice, reset and colour
 * edits all end in setCurrent(), so they share that path.
 */
#include "Theme/ThemeStore.h"

#include "Platform/Core/Log.h"
#include "Platform/Files/UserDefaults.h"

#include <cmath>

namespace {

const Logger& themeLog()
{
    static const Logger log(QStringLiteral("Theme"));
    return log;
}

} // namespace

ThemeStore::ThemeStore(UserDefaults& defaults, const QString& fileURL, QObject* parent,
                       StoredFile::Access access, SaveHealth* health)
    : QObject(parent), defaults_(defaults), file_(fileURL, access, health),
      current_(Theme::defaultTheme())
{
    const QVariant stored = defaults_.object(QString::fromLatin1(kGlassStrengthKey));
    // Only a finite value stored as a double is taken; an integer or text leaves the default
    // strength in place.
    if (stored.typeId() == QMetaType::Double && std::isfinite(stored.toDouble()))
        glassStrength_ = stored.toDouble();

    if (const auto bytes = file_.read()) {
        if (const auto theme = Theme::decode(*bytes))
            current_ = *theme;
        else
            file_.markUnreadable();
    }
}

void ThemeStore::setCurrent(const Theme& theme)
{
    current_ = theme;
    emit currentChanged();
    // save() writes current_, not the argument, so if a slot has set another theme meanwhile, that
    // newer one is written.
    save();
}

void ThemeStore::setGlassStrength(double strength)
{
    glassStrength_ = strength;
    emit glassStrengthChanged();
    defaults_.setDouble(QString::fromLatin1(kGlassStrengthKey), strength);
}

void ThemeStore::selectPalette(const QString& id)
{
    for (const Theme& preset : builtIns()) {
        if (preset.id == id) {
            setCurrent(preset);
            return;
        }
    }
}

void ThemeStore::resetToDefault()
{
    setCurrent(Theme::defaultTheme());
}

void ThemeStore::setColorRole(ThemeRole role, const QColor& color)
{
    Theme edited = current_;
    edited.role(role) = ThemeColor::edited(current_.role(role), color);
    edited.id = QStringLiteral("custom");
    edited.name = QStringLiteral("Custom");
    setCurrent(edited);
}

void ThemeStore::save()
{
    QString error;
    const auto bytes = current_.encode(&error);
    if (!bytes || !file_.write(*bytes, themeLog(), &error))
        themeLog().error(QStringLiteral("Failed to save theme: %1").arg(error));
}

const Theme& currentTheme(const ThemeStore* store)
{
    if (store)
        return store->current();
    // Static because the function returns a reference, which must outlive the call.
    static const Theme fallback = Theme::defaultTheme();
    return fallback;
}
