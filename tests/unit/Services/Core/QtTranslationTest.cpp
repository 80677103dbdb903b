// Qt's own texts (standard edit menus, file dialogs) follow the language the panel speaks.
#include "Notch/StoreGraph.h"
#include "Services/Core/AppSettings.h"
#include "Services/Core/QtTranslation.h"
#include "support/FakePlatform.h"
#include "support/TestEnvironment.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTranslator>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The first entry of a control's standard edit menu, without its shortcut.
template <typename Control>
QString firstMenuEntry()
{
    Control control;
    const std::unique_ptr<QMenu> menu(control.createStandardContextMenu());
    return menu->actions().value(0) ? menu->actions().first()->text().section(QLatin1Char('\t'), 0, 0) : QString();
}

} // namespace

// A text field's menu and a text editor's (the note's) in the language the panel's settings name,
// from Qt's catalogue for it (read here on its own for the expected words), and in English again
// once it is set back.
TEST(QtTranslation, StandardMenusSpeakTheLanguageOfThePanel)
{
    QTemporaryDir data;
    FakePlatform platform;
    platform.dataFolder = data.path();
    const StoreGraph graph(platform.services());
    AppSettings& settings = *graph.appSettings;
    const struct {
        AppLanguage language;
        const char* code; // of Qt's catalogue; none for English
    } cases[] = {{AppLanguage::german, "de"}, {AppLanguage::french, "fr"}, {AppLanguage::english, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(toString(c.language).toStdString());
        settings.setLanguage(c.language);
        QString field = QStringLiteral("&Undo");
        QString editor = QStringLiteral("&Undo");
        if (c.code) {
            QTranslator catalogue;
            ASSERT_TRUE(catalogue.load(QStringLiteral("qtbase_") + QLatin1String(c.code), QtTranslation::defaultFolder()))
                << "Qt's catalogues are not installed in " << QtTranslation::defaultFolder().toStdString();
            field = catalogue.translate("QLineEdit", "&Undo");
            editor = catalogue.translate("QWidgetTextControl", "&Undo");
            ASSERT_FALSE(field.isEmpty());
            ASSERT_NE(field, "&Undo");
        }
        EXPECT_EQ(firstMenuEntry<QLineEdit>(), field);
        EXPECT_EQ(firstMenuEntry<QPlainTextEdit>(), editor);
    }
}

// Where Qt's catalogue for the language is missing, Qt's texts stay English.
TEST(QtTranslation, AMissingCatalogueLeavesQtsTextsEnglish)
{
    ScopedDefaults defaults;
    AppSettings settings(defaults);
    settings.setLanguage(AppLanguage::german);
    const QTemporaryDir empty;
    const QtTranslation translation(&settings, empty.path());
    EXPECT_EQ(firstMenuEntry<QLineEdit>(), "&Undo");
}
