#pragma once
// The translated texts of one view: each text is kept with its English key and the setter that
// shows it, and everything is translated again when the interface language changes.
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class AppSettings;

class LocalizedTexts : public QObject {
    Q_OBJECT
public:
    // `settings` may be null: the English texts are shown then.
    LocalizedTexts(AppSettings* settings, QObject* owner);

    // Shows the translation of `english` through `apply` now and after every language change.
    // `apply` must only touch objects that live as long as `owner`.
    void bind(const QString& english, std::function<void(const QString&)> apply);
    // The translation of `english` in the current language.
    QString text(const QString& english) const;
    // Applies every binding again.
    void retranslate();

signals:
    // After the bindings were applied for a new language.
    void retranslated();

private:
    AppSettings* settings_;
    std::vector<std::pair<QString, std::function<void(const QString&)>>> bindings_;
};
