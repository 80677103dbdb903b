#pragma once
// The appearance settings: the current colour theme, kept in theme.json in the application
// folder, and the strength of the glass backdrops, kept under "ridgelark.glassStrength" in the
// user defaults. Both are saved on every assignment. Main thread only.
#include "Platform/Files/StoredFile.h"
#include "Theme/Glass.h"
#include "Theme/Theme.h"

#include <QColor>
#include <QObject>
#include <optional>
#include <vector>

class UserDefaults;

class ThemeStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(double glassStrength READ glassStrength WRITE setGlassStrength NOTIFY glassStrengthChanged)
    Q_PROPERTY(Theme current READ current NOTIFY currentChanged)
public:
    static constexpr double kDefaultGlassStrength = GlassStrength::kDefault;
    static constexpr const char* kGlassStrengthKey = "ridgelark.glassStrength";

    // Reads theme.json from `fileURL` (in the application folder) and the strength from the standard
    // user defaults. An unusable file gives Theme::defaultTheme() and is kept aside as
    // "theme.json.unreadable" when the first save replaces it; nothing is written here.
    ThemeStore(UserDefaults& defaults, const QString& fileURL, QObject* parent = nullptr,
               StoredFile::Access access = StoredFile::Access::readWrite, SaveHealth* health = nullptr);


    const Theme& current() const { return current_; }
    // Publishes (also an equal theme) and then saves.
    void setCurrent(const Theme& theme);

    // As stored, not clamped; the backdrops clamp it where they draw (see Glass.h).
    double glassStrength() const { return glassStrength_; }
    // Publishes (also an equal value) and then stores the value as a number.
    void setGlassStrength(double strength);

    const std::vector<Theme>& builtIns() const { return Theme::builtIns(); }
    const QString& fileURL() const { return file_.path(); }

    // Makes the first preset whose id equals `id` (exactly) current; an unknown id changes and
    // writes nothing.
    void selectPalette(const QString& id);
    // The Appearance tab's reset: the default theme becomes current and is saved.
    void resetToDefault();
    // The colour editor's read side: the role of the current theme as a drawable colour.
    QColor colorRole(ThemeRole role) const { return current_.role(role).color(); }
    // The colour editor's write side: the picked colour goes into that role of a copy of the
    // current theme, renamed "custom"/"Custom", which becomes current and is saved.
    void setColorRole(ThemeRole role, const QColor& color);

    // Writes the current theme to fileURL() atomically; a failure is logged ("Theme" category)
    // and changes nothing else.
    void save();

signals:
    void currentChanged();
    void glassStrengthChanged();

private:
    UserDefaults& defaults_;
    StoredFile file_;
    Theme current_;
    double glassStrength_ = kDefaultGlassStrength;
};

// The theme `store` holds, or Theme::defaultTheme() where there is no store (previews, tests).
const Theme& currentTheme(const ThemeStore* store);
