#pragma once
// Writes compact JSON with the keys in the order they are written (QJsonDocument sorts them).
// Commas are placed by the writer; strings are UTF-8 with quotes, backslashes and control
// characters escaped.
#include <QByteArray>
#include <QString>
#include <vector>

class JsonWriter {
public:
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    // The key of the next member of the open object.
    JsonWriter& key(const QString& name);
    JsonWriter& string(const QString& text);
    JsonWriter& integer(qint64 value);
    // JSON has no NaN or infinity: such a value writes nothing and returns false.
    bool number(double value);

    const QByteArray& bytes() const { return out_; }

private:
    void beforeValue();

    QByteArray out_;
    std::vector<bool> empty_; // per open container: nothing written into it yet
    bool afterKey_ = false;
};
