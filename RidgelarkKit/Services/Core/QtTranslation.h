#pragma once
// Qt's own texts (the edit menu of a text field, the labels and buttons of a file dialog) in the
// language the panel speaks: Qt's catalogue for AppSettings::language is installed in the
// application, and exchanged when the language changes. English needs none.
#include <QObject>
#include <QString>
#include <memory>

class AppSettings;
class QTranslator;

class QtTranslation : public QObject {
    Q_OBJECT
public:
    // `folder`: where Qt's catalogues are (qtbase_<language>.qm); by default Qt's own folder.
    explicit QtTranslation(AppSettings* settings, QString folder = defaultFolder(), QObject* parent = nullptr);
    ~QtTranslation() override;

    static QString defaultFolder();

private:
    void follow();

    AppSettings* settings_;
    QString folder_;
    std::unique_ptr<QTranslator> translator_;
    QString installed_; // the language of the catalogue installed ("de"), empty while none is
};
