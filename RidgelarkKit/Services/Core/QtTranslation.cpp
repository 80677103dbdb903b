/*
 * Keeps at most one Qt catalogue installed, matching the language in the settings. The constructor
 * and each language change run follow(), which removes the old translator before it tries the new
 * one. Without settings nothing is connected or installed.
 */
#include "Services/Core/QtTranslation.h"

#include "Platform/Core/Log.h"
#include "Services/Core/AppSettings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

QtTranslation::QtTranslation(AppSettings* settings, QString folder, QObject* parent)
    : QObject(parent), settings_(settings), folder_(std::move(folder))
{
    if (!settings_)
        return;
    connect(settings_, &AppSettings::languageChanged, this, &QtTranslation::follow);
    follow();
}

QtTranslation::~QtTranslation()
{
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
}

QString QtTranslation::defaultFolder()
{
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void QtTranslation::follow()
{
    const AppLanguage language = settings_->language();
    const QString code = language == AppLanguage::english ? QString() : toString(language);
    // After a failed load installed_ is empty, so the next signal for that language tries again.
    if (code == installed_ && (translator_ || code.isEmpty()))
        return;
    if (translator_) {
        QCoreApplication::removeTranslator(translator_.get());
        translator_.reset();
    }
    // Cleared before loading, so a missing catalogue leaves Qt's texts English, not in the
    // previous language.
    installed_.clear();
    if (code.isEmpty())
        return;
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QStringLiteral("qtbase_") + code, folder_)) {
        appLog().info(QStringLiteral("Qt's texts stay English: no catalogue for \"%1\" in %2").arg(code, folder_));
        return;
    }
    // The application does not take ownership, so translator_ has to keep the object alive while
    // it is installed.
    QCoreApplication::installTranslator(translator.get());
    translator_ = std::move(translator);
    installed_ = code;
}
