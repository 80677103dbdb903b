#pragma once
// Typed preference store kept as one JSON file ($XDG_CONFIG_HOME/Ridgelark/defaults.json).
// Values keep their type: bool, number, string, data, date, array and dictionary are stored apart,
// because readers care whether a key holds a number or a string. Every change is written at once.
#include "Platform/Files/StoredFile.h"

#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QVariant>
#include <optional>

class Environment;

class UserDefaults : public QObject {
    Q_OBJECT
public:
    // Opens the store kept in `filePath`; an empty path keeps it in memory only. Opened readOnly,
    // it reads the file and then keeps every change in memory only.
    explicit UserDefaults(const QString& filePath, QObject* parent = nullptr,
                          StoredFile::Access access = StoredFile::Access::readWrite, SaveHealth* health = nullptr);

    // $XDG_CONFIG_HOME/Ridgelark/defaults.json of `environment` (~/.config when unset). The program
    // opens it once, in PlatformServices::system(), and hands that store to whoever keeps
    // preferences.
    static QString defaultFilePath(const Environment& environment);

    bool contains(const QString& key) const { return values_.contains(key); }
    // The stored value: QMetaType Bool, Double, QString, QByteArray, QDateTime, QVariantList or
    // QVariantMap; an invalid QVariant when the key is absent.
    QVariant object(const QString& key) const { return values_.value(key); }

    // Lookups that convert like the usual preference readers: a number or "true"/"yes"/"1" is a
    // bool, a numeric string is a number; anything else gives the zero value.
    bool boolForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    // The string, or the text of a number; a null QString otherwise.
    QString stringForKey(const QString& key) const;
    std::optional<double> numberForKey(const QString& key) const; // only a stored number
    QByteArray dataForKey(const QString& key) const;
    std::optional<QDateTime> dateForKey(const QString& key) const;
    QVariantList arrayForKey(const QString& key) const;
    QVariantMap dictionaryForKey(const QString& key) const;

    void setBool(const QString& key, bool value) { setObject(key, QVariant(value)); }
    void setDouble(const QString& key, double value) { setObject(key, QVariant(value)); }
    void setInteger(const QString& key, qint64 value) { setObject(key, QVariant(double(value))); }
    void setString(const QString& key, const QString& value) { setObject(key, QVariant(value)); }
    void setData(const QString& key, const QByteArray& value) { setObject(key, QVariant(value)); }
    void setDate(const QString& key, const QDateTime& value) { setObject(key, QVariant(value)); }
    void setArray(const QString& key, const QVariantList& value) { setObject(key, QVariant(value)); }
    void setDictionary(const QString& key, const QVariantMap& value) { setObject(key, QVariant(value)); }
    // Stores a value of one of the kept types (ints become numbers); other types, and dates the
    // file cannot carry (past the year 9999 in UTC), are ignored.
    void setObject(const QString& key, const QVariant& value);
    void removeObject(const QString& key);

    const QString& filePath() const { return file_.path(); }

    // The file form: one JSON object, each value a one-key object naming its type. Entries that do
    // not decode are kept apart, so that a rewrite carries them unchanged.
    struct Contents {
        QVariantMap values;
        QJsonObject undecoded;
    };
    // Nullopt when the text is no JSON object.
    static std::optional<Contents> decodeFile(const QByteArray& bytes);
    static QByteArray encodeFile(const Contents& contents);

signals:
    void valueChanged(const QString& key);

private:
    void save();

    StoredFile file_;
    QVariantMap values_;
    QJsonObject undecoded_; // entries of the file that do not decode, written back as they were
};
