/*
 * Appends JSON text straight to one byte buffer, with no document tree in between. Keys and values
 * pass through beforeValue first, which decides on the comma from a stack with one flag per open
 * container. The caller keeps begin and end calls paired and follows each key with one value.
 */
#include "Platform/Files/JsonWriter.h"

#include <QLocale>
#include <cmath>

namespace {

void appendEscaped(QByteArray& out, const QString& text)
{
    static const char hex[] = "0123456789abcdef";
    out += '"';
    for (char c : text.toUtf8()) {
        // Where char is signed, UTF-8 bytes from 0x80 up are negative and would pass the control
        // character test below.
        const auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 0xF];
            } else {
                out += c;
            }
        }
    }
    out += '"';
}

} // namespace

// In {"a":1,"b":2} the key a finds the flag true and clears it, 1 only uses up afterKey_, and the
// key b finds the flag false and adds the comma.
void JsonWriter::beforeValue()
{
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!empty_.empty()) {
        if (!empty_.back())
            out_ += ',';
        empty_.back() = false;
    }
}

JsonWriter& JsonWriter::beginObject()
{
    beforeValue();
    out_ += '{';
    empty_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endObject()
{
    out_ += '}';
    if (!empty_.empty())
        empty_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::beginArray()
{
    beforeValue();
    out_ += '[';
    empty_.push_back(true);
    return *this;
}

JsonWriter& JsonWriter::endArray()
{
    out_ += ']';
    if (!empty_.empty())
        empty_.pop_back();
    return *this;
}

JsonWriter& JsonWriter::key(const QString& name)
{
    beforeValue();
    appendEscaped(out_, name);
    out_ += ':';
    afterKey_ = true;
    return *this;
}

JsonWriter& JsonWriter::string(const QString& text)
{
    beforeValue();
    appendEscaped(out_, text);
    return *this;
}

JsonWriter& JsonWriter::integer(qint64 value)
{
    beforeValue();
    out_ += QByteArray::number(value);
    return *this;
}

bool JsonWriter::number(double value)
{
    // Tested before beforeValue, so a refused number leaves no stray comma; after a key, that key
    // still waits for a value.
    if (!std::isfinite(value))
        return false;
    beforeValue();
    // The shortest digits that read back as the same double: 0.1 stays 0.1.
    out_ += QByteArray::number(value, 'g', QLocale::FloatingPointShortest);
    return true;
}
