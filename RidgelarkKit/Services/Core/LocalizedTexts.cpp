/*
 * Pairs each English key with a setter, runs the setter once on binding, and runs them all again
 * in binding order when the language changes.
 */
#include "Services/Core/LocalizedTexts.h"

#include "Services/Core/AppSettings.h"

LocalizedTexts::LocalizedTexts(AppSettings* settings, QObject* owner) : QObject(owner), settings_(settings)
{
    if (settings_)
        connect(settings_, &AppSettings::languageChanged, this, &LocalizedTexts::retranslate);
}

void LocalizedTexts::bind(const QString& english, std::function<void(const QString&)> apply)
{
    apply(text(english));
    bindings_.emplace_back(english, std::move(apply));
}

QString LocalizedTexts::text(const QString& english) const
{
    return settings_ ? settings_->localized(english) : english;
}

void LocalizedTexts::retranslate()
{
    // A setter must not call bind(): growing the vector would invalidate this loop.
    for (const auto& [english, apply] : bindings_)
        apply(text(english));
    emit retranslated();
}
